// Statistics of paired measurements: the Wilcoxon signed-rank test of per-pair differences
// against zero. Paired values (two costs measured side by side in one round) share whatever the
// machine did during that round, so their difference, or the log of their ratio, is free of it.
// All arithmetic is in SSE doubles, so the x87 control word a benchmark runs under does not
// touch it.
#pragma once

#include <cstddef>
#include <vector>

struct TSignedRankResult {
  std::size_t pairs;  // differences given
  std::size_t zeros;  // of them exactly zero, left out of the test (Wilcoxon's treatment)
  double wPlus;       // the sum of the ranks of the positive differences
  double p;           // two-sided
  bool exact;         // the exact distribution rather than the normal approximation
};

// The two-sided Wilcoxon signed-rank test of `differences` against a median of zero. Zero
// differences are left out; the others are ranked by their absolute value, tied values sharing
// their mean rank. Exact (the distribution of W+ over every assignment of signs to the ranks as
// they are, ties included) when at most ExactSignedRankLimit differences remain; otherwise the
// normal approximation with the tie correction of the variance and a continuity correction of
// 1/2. No difference left: p = 1, nothing shows a difference.
TSignedRankResult WilcoxonSignedRank(const std::vector<double>& differences);
inline constexpr std::size_t ExactSignedRankLimit = 50;

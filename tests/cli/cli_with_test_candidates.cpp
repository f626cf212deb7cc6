// roundbench-cli with the test-only candidates of the harness tests added to its labels, so the
// end-to-end tests can see how a wrong routine is reported, and rank two that differ in cost by
// construction.
#include "cli/cli.h"
#include "harness/test_candidates.h"

int main(int argc, char** argv) {
  TFixedCandidates testCandidates({
      {"TruncatingExtended", TruncatingExtended, std::nullopt},
      {"TruncatingDouble", TruncatingDouble, std::nullopt},
      {"TruncatingSingle", TruncatingSingle, std::nullopt},
      {"NearestExtended", NearestExtended, std::nullopt},
      {"NearestDouble", NearestDouble, std::nullopt},
      {"NearestSingle", NearestSingle, std::nullopt},
      {"PlainDouble", PlainDouble, std::nullopt},
      {"DelayedDouble", DelayedDouble, std::nullopt},
      {"SaturatingDouble", SaturatingDouble, std::nullopt},
  });
  return RunRoundbenchCli(argc, argv, {&testCandidates});
}

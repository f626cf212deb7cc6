/*
 * Turns the text naming a shard into K of N, divides a count of items among the parts, and checks
 * that the parts given to a merge make one whole run. ParseShard lets out only shards with 1 <= K
 * <= N, which the bounds rely on: ShardBegin subtracts one from K and both divide by N. Both
 * bounds come from one formula, so a part ends where the next begins and the parts cover the items
 * without gap or overlap. No state is kept between calls.
 */
#include "harness/shards/shards.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

#include "core/decimal_text.h"
#include "core/errors.h"

namespace {

const std::string Forms = "expected K/N with 1 <= K <= N, 'slurm' or 'indexed/N'";

// An empty variable counts as unset. `what` goes only into the message for that case, to tell the
// user which kind of job this process is not.
std::uint64_t Variable(const TEnvironment& environment, const char* name, const char* what) {
  const char* text = environment(name);
  if (!text || !*text) throw TShardError(std::string(name) + " is not set (" + what + ")");
  const std::optional<std::uint64_t> value = DecimalUint64(text);
  if (!value)
    throw TShardError(std::string(name) + "='" + text + "' is not a whole number from 0 to 18446744073709551615");
  return *value;
}

}  // namespace

TShard ParseShard(std::string_view text, const TEnvironment& environment) {
  TShard shard;
  if (text == "slurm") {
    const char* array = "not a task of a Slurm array job";
    const std::uint64_t id = Variable(environment, "SLURM_ARRAY_TASK_ID", array);
    const std::uint64_t min = Variable(environment, "SLURM_ARRAY_TASK_MIN", array);
    shard.of = Variable(environment, "SLURM_ARRAY_TASK_COUNT", array);
    const char* given = environment("SLURM_ARRAY_TASK_STEP");
    // The step is looked up here first because Variable throws for an unset one, and here that
    // means 1.
    const std::uint64_t step = given && *given ? Variable(environment, "SLURM_ARRAY_TASK_STEP", array) : 1;
    // The order matters: id >= min keeps the unsigned subtraction from wrapping, and a step of 0
    // is refused before the division by it. The last test also refuses a count of 0. Tasks 3, 5
    // and 7 (min 3, step 2, count 3): id 7 gives (7 - 3) / 2 + 1 = 3.
    if (id < min || step == 0 || (id - min) % step != 0 || (id - min) / step >= shard.of)
      throw TShardError("task " + std::to_string(id) + " is not one of " + std::to_string(shard.of) + " tasks from " +
                        std::to_string(min) + " in steps of " + std::to_string(step) +
                        " (give the array as --array=FIRST-LAST, without gaps)");
    shard.index = (id - min) / step + 1;
    return shard;
  }
  const auto slash = text.find('/');
  // Text without a slash has no N and is refused just below, so `slash` is a real position from
  // there on.
  const std::optional<std::uint64_t> of =
      slash == std::string_view::npos ? std::nullopt : DecimalUint64(text.substr(slash + 1));
  if (!of) throw TShardError(Forms + ", each number from 1 to 18446744073709551615");
  shard.of = *of;
  if (text.substr(0, slash) == "indexed") {
    const std::uint64_t index = Variable(environment, "JOB_COMPLETION_INDEX", "not a pod of a Kubernetes Indexed Job");
    // This also refuses "indexed/0", and an index below N leaves room for the + 1.
    if (index >= shard.of)
      throw TShardError("JOB_COMPLETION_INDEX=" + std::to_string(index) + " is not below the " +
                        std::to_string(shard.of) + " completions given");
    shard.index = index + 1;
    return shard;
  }
  const std::optional<std::uint64_t> index = DecimalUint64(text.substr(0, slash));
  // With N = 0 any K of 1 or more is above it, so "1/0" ends here too.
  if (!index || *index < 1 || *index > shard.of)
    throw TShardError(Forms + ", each number from 1 to 18446744073709551615");
  shard.index = *index;
  return shard;
}

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

namespace {

// floor(total * k / n) for k <= n, without overflow.
std::uint64_t ScaledPart(std::uint64_t total, std::uint64_t k, std::uint64_t n) {
#ifdef __SIZEOF_INT128__
  // The cast must come before the multiplication, whose product can need 128 bits. The quotient is
  // at most `total`, so narrowing it loses nothing.
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(total) * k / n);
#else
  // i386 (the static unit program) has no 128-bit type. total = qn + r, so total * k / n is
  // kq + kr/n, and kr < n^2 is divided bit by bit as a 128-bit number in two halves.
  const std::uint64_t q = total / n, r = total % n;
  // high:low becomes k * r by doubling and adding from the top bit of k: k = 5 (binary 101) and r
  // = 3 go 3, 6, 15.
  std::uint64_t high = 0, low = 0;
  for (int bit = 63; bit >= 0; --bit) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    if ((k >> bit) & 1) {
      low += r;
      // A sum below r has wrapped, so its carry goes to the upper half.
      if (low < r) ++high;
    }
  }
  // Long division, one bit at a time. The quotient is below n because kr < n^2, so 64 bits hold
  // it.
  std::uint64_t quotient = 0, remainder = 0;
  for (int bit = 127; bit >= 0; --bit) {
    // Doubling a remainder of 2^63 or more loses its top bit. The true value is then above n and
    // below 2n, and the wrapped subtraction gives the right remainder.
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((bit >= 64 ? high >> (bit - 64) : low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= n) {
      remainder -= n;
      quotient |= 1;
    }
  }
  return k * q + quotient;
#endif
}

}  // namespace

// Ten items in 3 parts give [0, 3), [3, 6) and [6, 10).
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total) {
  return ScaledPart(total, shard.index - 1, shard.of);
}
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total) { return ScaledPart(total, shard.index, shard.of); }

// With N <= total each part gets at least one item. The test looks at N alone, so it refuses every
// part of such a run, even one that would get an item.
void RequireItemsInShard(const TShard& shard, std::uint64_t total, const char* items) {
  if (shard.of > total) throw TShardError(std::string("more parts than ") + items);
}

// The vectors run in parallel and must hold at least one part, since the first one's N is the
// measure for the others.
void CheckShards(const std::vector<std::string>& names, const std::vector<std::optional<TShard>>& shards) {
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!shards[i]) throw TWorkbenchError(names[i] + ": not the JSON of a shard of a run");
    if (shards[i]->index < 1 || shards[i]->index > shards[i]->of)
      throw TWorkbenchError(names[i] + ": shard " + std::to_string(shards[i]->index) + " of " +
                            std::to_string(shards[i]->of) + " is none of 1 to " + std::to_string(shards[i]->of));
    if (shards[i]->of != shards[0]->of)
      throw TWorkbenchError(names[i] + ": a shard of " + std::to_string(shards[i]->of) + " parts, " + names[0] +
                            " one of " + std::to_string(shards[0]->of));
    if (!seen.insert(shards[i]->index).second)
      throw TWorkbenchError(names[i] + ": shard " + std::to_string(shards[i]->index) + " is given twice");
  }
  // The numbers seen are distinct and within 1 to N, so their count alone shows that none is
  // missing.
  if (seen.size() == shards[0]->of) return;
  // The missing ones by their numbers, the first ten of them.
  std::string missing;
  std::uint64_t named = 0;
  // Stopping at ten names keeps the loop short even for a huge N. With parts 1 and 2 of 15 given
  // it names 3 to 12, and 13 - 10 = 3 more are counted below.
  for (std::uint64_t k = 1; k <= shards[0]->of && named < 10; ++k)
    if (!seen.contains(k)) missing += (named++ == 0 ? "" : ", ") + std::to_string(k);
  const std::uint64_t absent = shards[0]->of - seen.size();
  if (absent > named) missing += " and " + std::to_string(absent - named) + " more";
  throw TWorkbenchError("shards missing: " + missing + " (" + std::to_string(seen.size()) + " of " +
                        std::to_string(shards[0]->of) + " parts given)");
}

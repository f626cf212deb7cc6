// Shards named by their text and the environment of a batch system's task, in process: every
// shape of Slurm array and Kubernetes Indexed Job, and every refusal with what it says.
#include "harness/shards/shards.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using TVariables = std::map<std::string, std::string>;

// Feeds shard texts to the parser together with a made-up environment, and compares either the
// shard or the refusal's message; the last test checks how shards divide a number of items. The
// environment is a lookup function over a map, giving null for a variable that is not set, as
// getenv does. It holds the map by reference, so the map must outlive it; here the maps live in
// the tables being looped over.
TEnvironment Of(const TVariables& variables) {
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

struct TNamed {
  const char* text;
  TVariables environment;
  TShard shard;
};

TEST(ParseShard, TakesKOfNAndTheTasksOfBatchSystems) {
  // Task ids become shard numbers counted from 1. With id 14, first id 10 and step 2, the shard is
  // (14 - 10) / 2 + 1 = 3 of 4. Without a step, id 7 from 5 gives 7 - 5 + 1 = 3. An empty step is
  // accepted, unlike a step of 0, which is refused below. An Indexed Job counts from 0, so index 2
  // is shard 3.
  const TNamed named[] = {
      {"3/4", {}, {3, 4}},
      {"1/1", {}, {1, 1}},
      {"18446744073709551615/18446744073709551615", {}, {18446744073709551615u, 18446744073709551615u}},
      {"slurm", {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_MIN", "5"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, {3, 4}},
      {"slurm",
       {{"SLURM_ARRAY_TASK_ID", "14"},
        {"SLURM_ARRAY_TASK_MIN", "10"},
        {"SLURM_ARRAY_TASK_COUNT", "4"},
        {"SLURM_ARRAY_TASK_STEP", "2"}},
       {3, 4}},
      {"slurm",
       {{"SLURM_ARRAY_TASK_ID", "0"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_COUNT", "1"},
        {"SLURM_ARRAY_TASK_STEP", ""}},
       {1, 1}},
      {"indexed/4", {{"JOB_COMPLETION_INDEX", "2"}}, {3, 4}},
  };
  for (const TNamed& n : named) EXPECT_EQ(ParseShard(n.text, Of(n.environment)), n.shard) << n.text;
}

struct TRefused {
  const char* text;
  TVariables environment;
  const char* message;
};

TEST(ParseShard, RefusesWithWhatIsWrongAndNoOptionName) {
  const TVariables slurm{{"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}};
  // Takes the variables by value, so each call returns a changed copy, calls can be nested, and
  // the shared base stays as it is for the other rows.
  const auto with = [](TVariables variables, const char* name, const char* value) {
    variables[name] = value;
    return variables;
  };
  const std::string forms =
      "expected K/N with 1 <= K <= N, 'slurm' or 'indexed/N', each number from 1 to "
      "18446744073709551615";
  // 18446744073709551616 is one more than 64 bits can hold and must be refused, not wrapped to 0.
  // Two tasks from 5 in steps of 1 are 5 and 6, so 9 is out; two from 0 in steps of 2 are 0 and 2,
  // so 1 falls between them. The rows point into the text of forms, which therefore has to outlive
  // the table.
  const TRefused refused[] = {
      {"1/18446744073709551616", {}, forms.c_str()},
      {"99999999999999999999/3", {}, forms.c_str()},
      {"1/3x", {}, forms.c_str()},
      {"0/3", {}, forms.c_str()},
      {"4/3", {}, forms.c_str()},
      {"3", {}, forms.c_str()},
      {"", {}, forms.c_str()},
      {"slurm", {}, "SLURM_ARRAY_TASK_ID is not set (not a task of a Slurm array job)"},
      {"slurm", with(slurm, "SLURM_ARRAY_TASK_ID", ""),
       "SLURM_ARRAY_TASK_ID is not set (not a task of a Slurm array job)"},
      {"slurm", with(slurm, "SLURM_ARRAY_TASK_ID", "x"),
       "SLURM_ARRAY_TASK_ID='x' is not a whole number from 0 to 18446744073709551615"},
      {"slurm", with(slurm, "SLURM_ARRAY_TASK_ID", "18446744073709551616"),
       "SLURM_ARRAY_TASK_ID='18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
      {"slurm", with(with(slurm, "SLURM_ARRAY_TASK_ID", "9"), "SLURM_ARRAY_TASK_MIN", "5"),
       "task 9 is not one of 2 tasks from 5 in steps of 1 (give the array as --array=FIRST-LAST, without gaps)"},
      {"slurm", with(with(slurm, "SLURM_ARRAY_TASK_ID", "1"), "SLURM_ARRAY_TASK_STEP", "2"),
       "task 1 is not one of 2 tasks from 0 in steps of 2 (give the array as --array=FIRST-LAST, without gaps)"},
      {"slurm", with(with(slurm, "SLURM_ARRAY_TASK_ID", "0"), "SLURM_ARRAY_TASK_STEP", "0"),
       "task 0 is not one of 2 tasks from 0 in steps of 0 (give the array as --array=FIRST-LAST, without gaps)"},
      {"indexed/4", {{"JOB_COMPLETION_INDEX", "4"}}, "JOB_COMPLETION_INDEX=4 is not below the 4 completions given"},
      {"indexed/4", {}, "JOB_COMPLETION_INDEX is not set (not a pod of a Kubernetes Indexed Job)"},
      {"indexed/18446744073709551616", {{"JOB_COMPLETION_INDEX", "0"}}, forms.c_str()},
  };
  for (const TRefused& r : refused) {
    try {
      ParseShard(r.text, Of(r.environment));
      // Without this, a text that is wrongly accepted would pass unnoticed, since the comparison
      // sits in the handler.
      ADD_FAILURE() << "'" << r.text << "' was taken";
    } catch (const TShardError& error) {
      EXPECT_EQ(std::string(error.what()), r.message) << r.text;
    }
  }
}

TEST(ShardRange, PartsCoverTheItemsOnceAndRefuseMorePartsThanItems) {
  // No items, a number that 3 does not divide, and the largest 64-bit value, where multiplying the
  // total by the shard number would overflow.
  for (const std::uint64_t total : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{18446744073709551615u}}) {
    std::uint64_t next = 0;
    for (std::uint64_t k = 1; k <= 3; ++k) {
      // Each part has to begin where the one before it ended. Starting at 0 and ending at the
      // total, the parts then leave no gap and no overlap.
      EXPECT_EQ(ShardBegin({k, 3}, total), next);
      next = ShardEnd({k, 3}, total);
    }
    EXPECT_EQ(next, total);
  }
  // As many items as parts is the limit that still passes; two items for three parts is refused,
  // even when the first part asks.
  EXPECT_NO_THROW(RequireItemsInShard({3, 3}, 3, "cases"));
  EXPECT_THROW(RequireItemsInShard({1, 3}, 2, "cases"), TShardError);
}

}  // namespace

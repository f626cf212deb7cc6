// Damaged case files refused in process, a file per row: the first damaged line named by its line
// with what is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/errors.h"
#include "harness/cases/case_stream.h"
#include "scratch_folder.h"

namespace {

// Writes each damaged text to one scratch file, opens it as a TCaseFileInput and surveys it, so
// the refusals come from the stream reader working on a real file. The error must start with the
// file's path, followed by the line and the fault. The rows share the path, each overwriting the
// one before.
TEST(CaseLines, DamagedFileRefusedWithItsLine) {
  struct TDamage {
    std::string text;
    std::string message;  // after "NAME"
  };
  const TDamage damages[] = {
      {"# rounding sideways\n", ":1: the rounding 'sideways' is none of nearest, down, up, truncate"},
      {"# rounding up\n# roundng up\n", ":2: the head of a case file has only '# rounding NAME' and"},
      {"# rounding up\n3F800000 0000000000000001 00\n\n3F80000 0000000000000001 00\n",
       ":4: the operand '3F80000' must have 8 (Single), 16 (Double) or 20 (Extended) hex digits"},
      {"# rounding up\n3F800000 0000000000000001\n", ":2: expected three fields"},
      {"# rounding up\n3F800000 0000000000000001 00 00\n", ":2: expected three fields"},
      {"# rounding up\n3F8000G0 0000000000000001 00\n", ":2: the operand '3F8000G0' is not hexadecimal"},
      {"# rounding up\n+F800000 0000000000000001 00\n", ":2: the operand '+F800000' is not hexadecimal"},
      {"# rounding up\n3F800000 01 00\n", ":2: the result '01' must have 16 hex digits"},
      {"# rounding up\n3F800000 00000000000000001 00\n", ":2: the result '00000000000000001' must have 16 hex digits"},
      {"# rounding up\n3F800000 0000000000000001 04\n", ":2: the flags '04'"},
      {"# rounding up\n3F800000 0000000000000001 1\n", ":2: the flags '1'"},
      {"3F800000 0000000000000001 00\r\n3F800000 0000000000000001 0x\r\n", ":2: the flags '0x'"},
  };
  const TScratchFolder scratch;
  const std::string path = scratch.Path("damaged.txt");
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.text);
    // Binary mode keeps the CR bytes as given. The unnamed stream is destroyed at the end of this
    // statement, which closes the file before it is opened for reading.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damage.text;
    std::string error = "no error";
    try {
      TCaseFileInput input(path, false);
      SurveyCaseFile(input, 1);
    } catch (const TWorkbenchError& refused) {
      error = refused.what();
    }
    EXPECT_TRUE(error.starts_with(path + damage.message)) << error;
  }
}

}  // namespace

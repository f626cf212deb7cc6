// Documents read back (merge's parts, compare's files): one JSON object, or a message that names
// the file and says what it is, in one line of text whatever the file holds.
#include "harness/report/json_document.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "scratch_folder.h"

namespace {

class JsonDocumentTest : public TScratchFolderTest {
 protected:
  std::string MessageFor(const std::string& path) {
    try {
      ReadJsonDocument(path);
    } catch (const TWorkbenchError& error) {
      return error.what();
    }
    return "(read)";
  }
};

TEST_F(JsonDocumentTest, AnObjectIsReadAndAnythingElseNamed) {
  EXPECT_EQ(ReadJsonDocument(Put("run.json", R"({"command": "rank"})"))["command"], "rank");
  struct TCase {
    const char* name;
    std::string text;
    std::string said;
  };
  const TCase cases[] = {
      {"array.json", "[1, 2]", "a JSON array, not the document of a run"},
      {"null.json", "null", "a JSON null, not the document of a run"},
      {"cut.json", R"({"command": )", "not JSON"},
      {"binary.json", std::string("\xFF\xFE\x01", 3), "last read: '\\xFF'"},
      {"text.json", "{\"a\": \"caf\xC3\xA9\xFF\"}", "last read: '\"caf\xC3\xA9\\xFF'"},
  };
  for (const TCase& c : cases) {
    const std::string message = MessageFor(Put(c.name, c.text));
    EXPECT_NE(message.find(Path(c.name) + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  EXPECT_EQ(MessageFor(dir_.string()), dir_.string() + " is a directory, not a JSON document");
  EXPECT_NE(MessageFor(Path("missing.json")).find("cannot read " + Path("missing.json")), std::string::npos);
}

}  // namespace

/*
 * Records which program, machine and libraries produced a run, and decides whether several such
 * records may belong to one run. ReadRunOrigin fills the record for this process, hashing each
 * loaded library with FileSha256. RunOriginJson and RunOriginFromJson carry it through a document,
 * and CheckSameOrigin then compares the records of the parts with the first one. Failures to read
 * a library, to parse a record or to match the parts surface as TWorkbenchError.
 */
#include "harness/machine/run_origin.h"

#include <nettle/sha2.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "core/errors.h"
#include "core/version.h"
#include "harness/machine/machine_context.h"
#include "harness/machine/run_context.h"

std::string FileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TWorkbenchError("cannot read " + path + " for its SHA-256");
  sha256_ctx context;
  sha256_init(&context);
  char buffer[1 << 16];
  // The last block is usually short, which makes read fail while gcount is still positive, so both
  // are tested: a file of 70,000 bytes is hashed as 65,536 and then 4,464. The next read yields no
  // bytes and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    sha256_update(&context, static_cast<std::size_t>(in.gcount()), reinterpret_cast<const std::uint8_t*>(buffer));
  // The loop ends the same way at the end of the file and on a read error; only bad() tells them
  // apart, and without it the hash of a partly read file would be returned.
  if (in.bad()) throw TWorkbenchError("cannot read " + path + " for its SHA-256");
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  // The high half of the byte comes first: 0xAF gives "af".
  for (const std::uint8_t byte : digest) text += {Digits[byte >> 4], Digits[byte & 15]};
  return text;
}

TRunOrigin ReadRunOrigin(const std::vector<TRoutine>& routines) {
  TRunOrigin origin{RoundbenchVersion, ReadCpuModel(), ReadKernel(), "unknown", {}, ReadCommandLine()};
  char host[HOST_NAME_MAX + 1] = {};
  // The buffer starts zeroed and its last byte is withheld from the call, so the name is always
  // terminated. On failure the host stays "unknown".
  if (::gethostname(host, sizeof host - 1) == 0) origin.host = host;
  for (const TRoutine& routine : routines) {
    if (!routine.library) continue;
    char absolute[PATH_MAX];
    // When the path cannot be resolved it is kept as given, and FileSha256 then throws if the file
    // cannot be read under it.
    const std::string path = ::realpath(routine.library->c_str(), absolute) ? absolute : *routine.library;
    origin.libraries.push_back({routine.label, path, FileSha256(path)});
  }
  return origin;
}

nlohmann::ordered_json RunOriginJson(const TRunOrigin& origin) {
  nlohmann::ordered_json libraries = nlohmann::ordered_json::array();
  for (const TLibraryRecord& library : origin.libraries)
    libraries.push_back({{"label", library.label}, {"path", library.path}, {"sha256", library.sha256}});
  return {{"version", origin.version},
          {"machine", {{"cpuModel", origin.cpuModel}, {"kernel", origin.kernel}, {"host", origin.host}}},
          {"libraries", libraries},
          {"commandLine", origin.commandLine}};
}

TRunOrigin RunOriginFromJson(const nlohmann::json& document) {
  try {
    TRunOrigin origin;
    origin.version = document.at("version").get<std::string>();
    const nlohmann::json& machine = document.at("machine");
    origin.cpuModel = machine.at("cpuModel").get<std::string>();
    origin.kernel = machine.at("kernel").get<std::string>();
    origin.host = machine.at("host").get<std::string>();
    for (const nlohmann::json& library : document.at("libraries"))
      origin.libraries.push_back({library.at("label").get<std::string>(), library.at("path").get<std::string>(),
                                  library.at("sha256").get<std::string>()});
    // Optional, unlike the other keys: a record without it loads with an empty command line.
    if (document.contains("commandLine")) origin.commandLine = document["commandLine"].get<std::vector<std::string>>();
    return origin;
  } catch (const nlohmann::json::exception& error) {
    // A missing key and a value of the wrong type both arrive here, so callers handle one error
    // type for a bad record.
    throw TWorkbenchError(std::string("not the record of a run's origin: ") + error.what());
  }
}

// Needs at least one origin, and a name at the same index for each. Throws at the first difference
// found, so later ones are not reported; one part alone passes.
void CheckSameOrigin(const std::vector<std::string>& names, const std::vector<TRunOrigin>& origins) {
  const TRunOrigin& first = origins.front();
  for (std::size_t i = 1; i < origins.size(); ++i) {
    const TRunOrigin& o = origins[i];
    const std::string part = names[i] + ": ";
    if (o.version != first.version)
      throw TWorkbenchError(part + "written by roundbench-cli " + o.version + ", " + names[0] + " by " + first.version);
    if (o.cpuModel != first.cpuModel)
      throw TWorkbenchError(part + "run on " + o.cpuModel + ", " + names[0] + " on " + first.cpuModel +
                            ": parts of one run must be run on one CPU model");
    // Labels are compared in order, so the same routines listed in another order count as
    // different. This check comes before the hashes because the loop below indexes both lists with
    // l and needs them equally long.
    const auto sameLabels = [](const TLibraryRecord& a, const TLibraryRecord& b) { return a.label == b.label; };
    if (o.libraries.size() != first.libraries.size() ||
        !std::equal(o.libraries.begin(), o.libraries.end(), first.libraries.begin(), sameLabels))
      throw TWorkbenchError(part + "its loaded routines differ from those of " + names[0]);
    for (std::size_t l = 0; l < o.libraries.size(); ++l)
      if (o.libraries[l].sha256 != first.libraries[l].sha256)
        throw TWorkbenchError(part + o.libraries[l].label + " comes from " + o.libraries[l].path + " (SHA-256 " +
                              o.libraries[l].sha256 + "), in " + names[0] + " from " + first.libraries[l].path +
                              " (SHA-256 " + first.libraries[l].sha256 + "): another library");
  }
}

std::string MachineOf(const std::string& name, const TRunOrigin& origin) {
  return "the machine of " + name + " (" + origin.host + ", " + origin.cpuModel + ")";
}

// The files a command reads and writes, declared on its options (each then takes FILE or DIR), so
// that one check before any run refuses an output that would overwrite an input or another output
// (the same file by device and inode, also through a link or another name), the files an output
// folder will get included, and two documents on standard output (the report, lines or --json,
// being one of them).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

// A file the command reads ("-": standard input).
CLI::Option* ReadsFile(CLI::Option* option);
// A folder whose files `names(folder)` the command reads.
CLI::Option* ReadsFolder(CLI::Option* option, std::function<std::vector<std::string>(const std::string&)> names);
// A file the command writes ("-": standard output). `takesReportsPlace`: with "-" the report goes
// to standard error instead (validate --write -).
CLI::Option* WritesFile(CLI::Option* option, bool takesReportsPlace = false);
// A page or picture a timed command writes after its run (--html, --svg): refused before the run
// by a message that names the option.
CLI::Option* WritesPageFile(CLI::Option* option);
// The file the command's standard output is written to instead (-o FILE): everything that would
// go to standard output goes there, so "-" is standard output itself.
CLI::Option* WritesStandardOutputTo(CLI::Option* option);
// A folder the command writes the files `names()` into (called once the options are parsed).
CLI::Option* WritesFolder(CLI::Option* option, std::function<std::vector<std::string>()> names);

// Whether `option` was declared as naming files.
bool NamesFiles(const CLI::Option* option);

// Throws TWorkbenchError when two of the files the parsed command line names collide or an output
// file cannot be written (RunProgram calls it before the command runs, so that no run ends in an
// output it cannot write).
void CheckDeclaredFiles(const CLI::App& app);

// Finds and loads the print module at the first print (see report_print_module.h).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <string>

#include <dlfcn.h>

#include "core/errors.h"
#include "ui/report_print_module.h"

namespace {

// Installed, the module lies in the package's private library folder, found from the program's
// own folder so that an unpacked or relocated package finds its own copy; in the build tree it
// lies beside the programs.
std::string PrintModulePath() {
  const QDir programs(QCoreApplication::applicationDirPath());
  const QString installed = programs.filePath(QStringLiteral(ROUNDBENCH_PRINT_MODULE_FROM_BINDIR));
  if (QFileInfo::exists(installed)) return QFile::encodeName(installed).toStdString();
  return QFile::encodeName(programs.filePath(QStringLiteral(ROUNDBENCH_PRINT_MODULE_NAME))).toStdString();
}

TRoundbenchPrintReport LoadPrintModule() {
  const std::string path = PrintModulePath();
  // Kept loaded for the rest of the run: Qt's print plugins it brings stay registered.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) throw TWorkbenchError(std::string("Printing is not available: ") + dlerror());
  void* entry = dlsym(module, PrintModuleEntry);
  if (entry == nullptr) throw TWorkbenchError("Printing is not available: " + path + " has no " + PrintModuleEntry);
  return reinterpret_cast<TRoundbenchPrintReport>(entry);
}

}  // namespace

int PrintReportThroughModule(const QTextDocument& pane) {
  static TRoundbenchPrintReport print = nullptr;
  if (print == nullptr) print = LoadPrintModule();
  char message[1024];
  const int pages = print(&pane, message, sizeof message);
  if (pages < 0) throw TWorkbenchError(message);
  return pages;
}

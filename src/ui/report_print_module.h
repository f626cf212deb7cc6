// Printing is loaded when it is first needed: Qt's print support and the CUPS client library
// (with GnuTLS, Kerberos, Avahi and the rest of what libcups pulls in) would otherwise be
// loaded, and their relocations done, at every start of the window, though a report is printed
// only on a click. The print code (report_print.cpp) is built into the module
// roundbench-print.so, which the first print loads with dlopen and keeps.
#pragma once

class QTextDocument;

// The module's one entry point, a C symbol so that the loader finds it by name: prints the
// pane as PrintReport does. Returns the pages printed, or -1 with the error's message (UTF-8,
// cut to fit, NUL-terminated) in `message`.
extern "C" int RoundbenchPrintReport(const QTextDocument* pane, char* message, int messageSize);
using TRoundbenchPrintReport = decltype(&RoundbenchPrintReport);
inline constexpr const char* PrintModuleEntry = "RoundbenchPrintReport";

// Prints the pane through the module, loading it at the first call: PrintReport's result and
// errors. Throws TWorkbenchError "Printing is not available: ..." when the module cannot be
// loaded.
int PrintReportThroughModule(const QTextDocument& pane);

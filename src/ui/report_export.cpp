// The two toolbar commands that take the report out of the program: saving it to a file chosen
// in SaveDialog1, and printing it.
#include <cstdint>

#include <QFileDialog>
#include <QStringList>

#include "core/control_word.h"
#include "ui/main_form.h"
#include "ui/report_file.h"
#include "ui/report_print.h"
#include "ui/report_rich_edit.h"

namespace {

// The dialog's one filter: shown as "Text files (*.txt)", matching "*.TXT". Qt takes a filter's
// patterns from its last parentheses and, with HideNameFilterDetails, shows what precedes them.
const QString ReportFilter = QStringLiteral("Text files (*.txt) (*.TXT)");
const QString ProposedReportName = QStringLiteral("RoundBenchReportPX.Txt");

// Keeps the x87 control word across a modal dialog: whatever ran meanwhile, the word in force
// before is loaded again afterwards (LoadControlWord: flags cleared first, DefaultControlWord
// left alone).
class TKeptControlWord {
 public:
  TKeptControlWord() : saved_(ReadControlWord()) {}
  ~TKeptControlWord() { LoadControlWord(saved_); }
  TKeptControlWord(const TKeptControlWord&) = delete;
  TKeptControlWord& operator=(const TKeptControlWord&) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace

void TMainForm::SaveReportSpeedButtonClick() {
  // The filter first: choosing a filter in a save dialog gives the proposed name its extension.
  SaveDialog1->setNameFilter(ReportFilter);
  SaveDialog1->selectFile(ProposedReportName);
  int result;
  {
    const TKeptControlWord kept;
    result = SaveDialog1->exec();
  }
  const QStringList chosen = SaveDialog1->selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) return;
  SaveReportText(ReportPlainText(*ReportRichEdit->document()), chosen.first());
}

void TMainForm::PrintSpeedButtonClick() { PrintReport(*ReportRichEdit->document()); }

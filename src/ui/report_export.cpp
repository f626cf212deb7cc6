// The two toolbar commands that take the report out of the program: saving it to a file chosen
// in SaveDialog1, and printing it.
#include <QFileDialog>
#include <QStringList>

#include <cstdint>

#include "core/control_word.h"
#include "ui/main_form.h"
#include "ui/report_file.h"
#include "ui/report_print_module.h"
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

// Qt's own dialog, the same everywhere: a save dialog that asks before replacing a file, adds
// no extension and can be resized; no title or folder of its own, so it opens in the working
// folder under the default title. The save command sets its filter and proposed name.
QFileDialog* MakeSaveDialog(QWidget* window) {
  auto* dialog = new QFileDialog(window);
  dialog->setObjectName(QStringLiteral("SaveDialog1"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setSizeGripEnabled(true);
  return dialog;
}

}  // namespace

void TMainForm::SaveReportSpeedButtonClick() {
  if (SaveDialog1 == nullptr) SaveDialog1 = MakeSaveDialog(this);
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

void TMainForm::PrintSpeedButtonClick() { PrintReportThroughModule(*ReportRichEdit->document()); }

// The benchmark commands: the three candidate runs and the three reference runs, one button each,
// and "Benchmark All", which times the references and then every entry of every candidate list.
#include <QLineEdit>

#include <string>
#include <string_view>

#include "core/candidates.h"
#include "core/figure_text.h"
#include "core/text_conversion.h"
#include "harness/timing/benchmark.h"
#include "ui/main_form.h"
#include "ui/radio_group.h"

namespace {

using TBenchmarkRun = TBenchmarkResult (*)(TClockFunction clock);

// One timed run and what it leaves: the guard quotient in I, the figure text in the Benchmark
// field, then the report line with that same text. Text conversion and window updates all follow
// the run, outside its timed span. A full report pane throws from AddReportLine after the
// Benchmark field already shows the figure.
void Benchmark(TMainForm& form, std::string_view label, TBenchmarkRun run) {
  const TBenchmarkResult result = run(ReadClock);
  form.IEdit->setText(QString::fromStdString(Int64ToText(result.quotient)));
  const std::string figure = FigureText(result.figure);
  form.BenchEdit->setText(QString::fromStdString(figure));
  form.AddReportLine(label, figure);
}

// The label of a candidate run is the list's selected item, read before the run.
void BenchmarkSelected(TMainForm& form, const TRadioGroup* list, TBenchmarkRun run) {
  Benchmark(form, list->SelectedItemText().toStdString(), run);
}

}  // namespace

void TMainForm::BenchmarkExtendedButtonClick() {
  BenchmarkSelected(*this, FunctionExtendedSelectionRadioGroup, BenchmarkExtended);
}

void TMainForm::BenchmarkDoubleButtonClick() {
  BenchmarkSelected(*this, FunctionDoubleSelectionRadioGroup, BenchmarkDouble);
}

void TMainForm::BenchmarkSingleButtonClick() {
  BenchmarkSelected(*this, FunctionSingleSelectionRadioGroup, BenchmarkSingle);
}

void TMainForm::BenchExtendedRTLButtonClick() { Benchmark(*this, ReferenceExtendedLabel, BenchmarkExtendedRTL); }

void TMainForm::BenchDoubleRTLButtonClick() { Benchmark(*this, ReferenceDoubleLabel, BenchmarkDoubleRTL); }

void TMainForm::BenchSingleRTLButtonClick() { Benchmark(*this, ReferenceSingleLabel, BenchmarkSingleRTL); }

// Ten lines: the three references, then each list's entries in order, each selected in code so
// that its selection event installs it. The window is repainted after every line, as the event
// loop is blocked until the command returns. Any error (a full report pane) ends the command
// where it happens: the entry being timed stays selected, later lists keep their selections.
void TMainForm::BenchmarkAllButtonClick() {
  for (void (TMainForm::*reference)() : {&TMainForm::BenchExtendedRTLButtonClick, &TMainForm::BenchDoubleRTLButtonClick,
                                         &TMainForm::BenchSingleRTLButtonClick}) {
    (this->*reference)();
    RepaintNow();
  }
  const struct {
    TRadioGroup* list;
    TBenchmarkRun run;
  } candidateLists[] = {
      {FunctionExtendedSelectionRadioGroup, BenchmarkExtended},
      {FunctionDoubleSelectionRadioGroup, BenchmarkDouble},
      {FunctionSingleSelectionRadioGroup, BenchmarkSingle},
  };
  for (const auto& [list, run] : candidateLists) {
    for (int index = 0; index < list->Count(); ++index) {
      list->SetItemIndex(index);
      BenchmarkSelected(*this, list, run);
      RepaintNow();
    }
  }
}

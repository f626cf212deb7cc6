// A cupsd of the test's own (private_cupsd.sh) with one cups-pdf queue, reached through
// CUPS_SERVER. libcups keeps the first server a process reaches, so a test using this runs in a
// process of its own (ctest runs every test so) and sets it up before anything asks for a printer.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

class PrivateCupsdTest : public ::testing::Test {
 protected:
  static inline const QString Queue = QStringLiteral("RoundBenchPDF");

  // Starts the server, its queue the default unless `makeDefault` is false. Skips the test, with
  // the reason, when a private cupsd cannot be had here (not root, CUPS or cups-pdf missing, or
  // cupsd does not start); fails when setting up its queue fails.
  void StartCupsd(bool makeDefault = true) {
    ASSERT_TRUE(folder_.isValid());
    QStringList arguments{QStringLiteral("start"), folder_.path()};
    if (!makeDefault) arguments << QStringLiteral("--no-default");
    QProcess script;
    script.start(QStringLiteral(PRIVATE_CUPSD_SCRIPT), arguments);
    ASSERT_TRUE(script.waitForFinished(60000)) << "private_cupsd.sh start did not finish";
    const QString errors = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
    if (script.exitStatus() == QProcess::NormalExit && (script.exitCode() == 2 || script.exitCode() == 3)) {
      GTEST_SKIP() << "no private cupsd here: " << errors.toStdString();
    }
    ASSERT_EQ(script.exitCode(), 0) << errors.toStdString();
    started_ = true;
    const QByteArray socket = script.readAllStandardOutput().trimmed();
    setenv("CUPS_SERVER", socket.constData(), 1);
    // These would name another printer as the default.
    unsetenv("PRINTER");
    unsetenv("LPDEST");
  }

  void TearDown() override {
    if (!started_) return;
    QProcess::execute(QStringLiteral(PRIVATE_CUPSD_SCRIPT), {QStringLiteral("stop"), folder_.path()});
  }

  QString Path(const QString& relative) const { return folder_.filePath(relative); }

  // "lpstat" and friends against the private server.
  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  }

  // One entry of the page log per finished job: the job's id, name and page count.
  struct TLoggedJob {
    int id = 0;
    QString name;
    int pages = 0;
  };

  QList<TLoggedJob> LoggedJobs() const {
    QList<TLoggedJob> jobs;
    QFile log(Path(QStringLiteral("log/page_log")));
    if (!log.open(QIODevice::ReadOnly)) return jobs;
    // PageLogFormat %j|%P|%C|%{job-name}: the line whose %P is "total" closes a job.
    static const QRegularExpression totalLine(QStringLiteral("^(\\d+)\\|total\\|(\\d+)\\|(.*)$"));
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
      const QRegularExpressionMatch match = totalLine.match(line);
      if (match.hasMatch()) jobs.append({match.captured(1).toInt(), match.captured(3), match.captured(2).toInt()});
    }
    return jobs;
  }

  // Waits until `count` jobs have been logged as finished and cups-pdf has written their PDFs.
  QList<TLoggedJob> WaitForFinishedJobs(int count) const {
    QElapsedTimer clock;
    clock.start();
    QList<TLoggedJob> jobs = LoggedJobs();
    while ((jobs.size() < count || OutputPdfs().size() < count) && clock.elapsed() < 60000) {
      QThread::msleep(100);
      jobs = LoggedJobs();
    }
    return jobs;
  }

  // The PDFs cups-pdf made, and the documents as the program sent them (kept in the spool).
  QStringList OutputPdfs() const { return FilesIn(QStringLiteral("out"), {QStringLiteral("*.pdf")}); }
  QStringList SpooledDocuments() const { return FilesIn(QStringLiteral("spool"), {QStringLiteral("d*")}); }

  // Jobs the server holds, finished or not, one line each.
  QStringList AllJobs() const {
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), Queue})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  QStringList FilesIn(const QString& folder, const QStringList& patterns) const {
    QStringList paths;
    const QDir dir(Path(folder));
    for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name)) {
      paths << dir.filePath(name);
    }
    return paths;
  }

  // In /tmp whatever TMPDIR names: cupsd's filters run as lp and must reach the spool in here,
  // which a TMPDIR inside a folder closed to others (root's home, say) would deny them.
  QTemporaryDir folder_{QStringLiteral("/tmp/report_export_tests-cupsd-XXXXXX")};
  bool started_ = false;
};

#pragma once

// The tools' tests run the real binaries: a child process whose standard
// error is kept, stopped by the test or, if the test ends early, killed.

#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// A process that is stopped if the test ends early.
struct Child {
    QProcess process;
    QByteArray notes;
    explicit Child(const QString& program, const QStringList& arguments)
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this] { notes += process.readAllStandardError(); });
        process.start(program, arguments);
    }
    bool serving()
    {
        return QTest::qWaitFor(
                   [this] {
                       return notes.contains("serving") || process.state() == QProcess::NotRunning;
                   },
                   30000)
            && notes.contains("serving");
    }
    int stop(int signal_number)
    {
        ::kill(static_cast<pid_t>(process.processId()), signal_number);
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        notes += process.readAllStandardError();
        return process.exitCode();
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

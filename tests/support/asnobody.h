#pragma once

// File permissions stop everyone but root, and the tests run as root here.
// A test that needs a user whom permissions stop starts this same executable
// again as a helper, as the user "nobody" with no supplementary groups
// (setpriv), and reads what the helper printed. The test's main() runs the
// helper when it is given the test's helper switch. POSIX only.

#include "tests/support/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace cellwright::testing {

// What a program printed, or that it could not run.
struct ProgramRun
{
    bool started = false;
    int exitCode = -1;
    QByteArray out; // trimmed
    QByteArray err; // trimmed
};

inline ProgramRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun result;
    result.started = process.waitForStarted() && process.waitForFinished(60'000);
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().trimmed();
    result.err = process.readAllStandardError().trimmed();
    return result;
}

// The command line that runs a command as nobody.
inline QStringList asNobody(const QStringList &command)
{
    const QString id = QString::number(kNobody);
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + id,
                       QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups")} +
           command;
}

// This executable, given the helper's arguments, run as nobody.
inline ProgramRun runHelperAsNobody(const QStringList &helperArguments)
{
    const QStringList command =
        asNobody(QStringList{QCoreApplication::applicationFilePath()} + helperArguments);
    return runProgram(command.first(), command.mid(1));
}

// Why a helper that printed nothing could not run, for the test's skip.
inline QString cannotRunAsNobody(const ProgramRun &run)
{
    return QStringLiteral("the helper cannot be run as nobody here: ") +
           QString::fromLocal8Bit(run.err);
}

// A QTemporaryDir is a folder only its owner may enter; nobody must get in.
inline bool openToEveryone(const QString &folder)
{
    return QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther |
                                             QFile::ReadOther | QFile::ExeGroup | QFile::ReadGroup);
}

} // namespace cellwright::testing

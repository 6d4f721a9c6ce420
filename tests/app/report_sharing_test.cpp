// Saving the report over a file that another program holds open (Windows' sharing): the
// file-create error naming the path and the system's reason, and the old file untouched.
#include "support/window_tests.h"

#include "app/report_file.h"
#include "platform/errors.h"
#include "platform/path_text.h"

#include <QDir>
#include <QProcess>
#include <windows.h>

class TestReportSharing : public QObject {
    Q_OBJECT

private slots:
    void held_file_is_not_replaced_data() {
        QTest::addColumn<QString>("sharing");
        // Whatever the holder lets others do short of deleting it, the file cannot be replaced.
        QTest::newRow("nothing shared") << QStringLiteral("none");
        QTest::newRow("reading shared") << QStringLiteral("read");
        QTest::newRow("reading and writing shared") << QStringLiteral("read_write");
    }
    void held_file_is_not_replaced() {
        QFETCH(QString, sharing);
        QTemporaryDir dir;
        const QString path =
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("raport łódź.txt")));
        write_file(path, "stary raport\r\n");

        QProcess holder;
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hold_file.exe"),
                     {path, sharing});
        QVERIFY(holder.waitForStarted(10000));
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

        try {
            korvath::app::write_file_replacing(path, "nowy raport\r\n");
            QFAIL("no error");
        } catch (const korvath::platform::FileCreateError& error) {
            QCOMPARE(error.code(), int{ERROR_SHARING_VIOLATION});
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(QStringLiteral("Nie można utworzyć pliku „") + path +
                                        QStringLiteral("”: ") +
                                        QString::fromStdString(korvath::platform::system_reason(
                                            ERROR_SHARING_VIOLATION))),
                     qPrintable(message));
        }
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
        // The old file whole, nothing left beside it.
        QCOMPARE(read_all(path), QByteArray("stary raport\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("raport łódź.txt")});
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestReportSharing tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "report_sharing_test.moc"

// Settings kept across starts only when the trader asks: the real window
// with a temporary XDG config folder. While 记住这些设置 is off nothing there is
// made or even opened; while it is on every change of the rule or a switch
// is saved, a new start restores it, unticking deletes the file, the file is
// private, and a bad file is ignored with a status text.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/window_harness.h"
#include "kept_settings.h"
#include "rule_alerts.h"
#include "shared/kept_rule.h"
#include "token_monitor.h"
#include "unreachable_stream.h"
#include "views/app_theme.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"

using namespace monitor;

Q_DECLARE_METATYPE(monitor::TokenRule)

namespace {

StreamSettings unreachable_stream()
{
    return monitor::test::unreachable_stream(std::chrono::milliseconds(60'000));
}

TokenRule liquid_and_spread()
{
    TokenRule rule;
    rule.min_score = 65.0;
    rule.min_liquidity = 12'500.0;
    rule.min_holders = 300;
    rule.market_cap = MarketCapRange { 20'000.0, 2'000'000.0 };
    rule.max_top10_share = 0.1234;
    rule.max_insider_share = 0.05;
    rule.max_sniper_share = 0.0;
    rule.requires_social_link = true;
    return rule;
}

// Every file and folder under `root`, relative to it.
QStringList everything_under(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    return found;
}

mode_t mode_of(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// What the kernel saw done inside a folder: any file or folder made,
// opened, read or listed there is an event.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK))
    {
        if (fd_ >= 0)
            watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_ALL_EVENTS);
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return watch_ >= 0; }

    // How many events came since the last call.
    int events()
    {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_;
    int watch_ = -1;
};

// A monitor started as main starts it, its config folder a temporary one.
struct Start {
    std::unique_ptr<TokenMonitor> window;
    QStringList status_texts;

    Start()
    {
        test::WindowHarness harness;
        harness.open([](MonitorOptions& options) {
            options.clock = std::make_shared<SystemClock>();
            options.stream = unreachable_stream();
            options.print = [](const QString&) {};
            options.settings_file = kept_settings_file();
        });
        window = std::move(harness.window);
        QObject::connect(window.get(), &TokenMonitor::status_text_changed, window.get(),
            [this](const QString& text) { status_texts << text; });
    }

    RuleAlerts& rules() { return window->rule_alerts(); }
    RuleMenuActions& actions() { return rules().actions(); }
    QList<QAction*> switches()
    {
        return { actions().filter, actions().alerts, actions().sound, actions().hover_pause,
            actions().dark_theme, actions().keep_settings };
    }
    double threshold() { return window->store().stages().threshold(); }
    bool all_off()
    {
        for (QAction* each : switches()) {
            if (each->isChecked())
                return false;
        }
        return rules().rule().is_empty() && threshold() == DEFAULT_FILLING_THRESHOLD;
    }
    // Sets the board's threshold as the trader does, on the board.
    void set_threshold_on_the_board(int percent)
    {
        actions().stage_board->trigger();
        window->findChild<StageBoard*>()->threshold_box().setValue(percent);
    }
};

}  // namespace

class KeptSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config_home_;
    QString file_;

    void write_file(const QByteArray& content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        QFile file(file_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    void init()
    {
        config_home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_home_->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home_->path()));
        file_ = config_home_->path() + QStringLiteral("/token-monitor/token-monitor.conf");
    }

    void cleanup() { set_dark_theme(false); }

    void the_file_lives_in_the_xdg_config_folder()
    {
        QCOMPARE(kept_settings_file(), file_);
        Start start;
        QVERIFY(start.window->kept_settings());
        QCOMPARE(start.window->kept_settings()->file_path(), file_);
    }

    void nothing_appears_while_keeping_is_off()
    {
        FolderWatch watch(config_home_->path());
        QVERIFY(watch.watching());
        {
            Start start;
            QVERIFY(start.all_off());
            start.rules().set_rule(liquid_and_spread());
            for (QAction* each : start.switches()) {
                if (each != start.actions().keep_settings) {
                    each->setChecked(true);
                    each->setChecked(false);
                    each->setChecked(true);
                }
            }
            start.window->show();
            start.window->close();
        }
        QCOMPARE(watch.events(), 0);
        QCOMPARE(everything_under(config_home_->path()), QStringList());
        QVERIFY(watch.events() > 0);  // the listing itself is seen
        Start again;
        QVERIFY(again.all_off());
    }

    void a_change_while_kept_is_saved_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("只看符合规则的代币") << QStringLiteral("filter");
        QTest::newRow("提醒") << QStringLiteral("alerts");
        QTest::newRow("声音") << QStringLiteral("sound");
        QTest::newRow("悬停时暂停刷新") << QStringLiteral("hover_pause");
        QTest::newRow("深色主题") << QStringLiteral("dark_theme");
        QTest::newRow("rule") << QString();
        QTest::newRow("board threshold") << QStringLiteral("threshold");
    }

    void a_change_while_kept_is_saved()
    {
        QFETCH(QString, key);
        Start start;
        start.actions().keep_settings->setChecked(true);
        QVERIFY(QFileInfo::exists(file_));
        const QStringList switch_keys { QStringLiteral("filter"), QStringLiteral("alerts"),
            QStringLiteral("sound"), QStringLiteral("hover_pause"), QStringLiteral("dark_theme") };
        const qsizetype switch_index = switch_keys.indexOf(key);
        if (switch_index >= 0)
            start.switches()[switch_index]->setChecked(true);
        else if (key == QStringLiteral("threshold"))
            start.set_threshold_on_the_board(40);
        else
            start.rules().set_rule(liquid_and_spread());

        const QSettings saved(file_, QSettings::IniFormat);
        for (const QString& name : switch_keys) {
            QCOMPARE(saved.value(QStringLiteral("switches/") + name).toString(),
                QString::fromLatin1(name == key ? "true" : "false"));
        }
        QCOMPARE(saved.value(QStringLiteral("numbers/stage_threshold")).toString(),
            key == QStringLiteral("threshold") ? QStringLiteral("0.4") : QStringLiteral("0.7"));
        const std::optional<TokenRule> rule = read_rule(saved);
        QVERIFY(rule);
        QVERIFY(*rule == (key.isEmpty() ? liquid_and_spread() : TokenRule {}));
    }

    void a_new_start_restores_what_was_kept()
    {
        {
            Start start;
            start.rules().set_rule(liquid_and_spread());
            start.actions().keep_settings->setChecked(true);
            start.actions().filter->setChecked(true);
            start.actions().sound->setChecked(true);
            start.actions().dark_theme->setChecked(true);
            start.set_threshold_on_the_board(85);
        }
        set_dark_theme(false);
        Start again;
        QVERIFY(again.rules().rule() == liquid_and_spread());
        QVERIFY(again.actions().keep_settings->isChecked());
        QVERIFY(again.actions().filter->isChecked());
        QVERIFY(!again.actions().alerts->isChecked());
        QVERIFY(again.actions().sound->isChecked());
        QVERIFY(!again.actions().hover_pause->isChecked());
        QVERIFY(again.actions().dark_theme->isChecked());
        QCOMPARE(QApplication::palette().color(QPalette::Window),
            dark_palette().color(QPalette::Window));
        QCOMPARE(again.threshold(), 0.85);
        // The filter is applied as if switched on by hand.
        QVERIFY(again.window->ranking_title()->text().endsWith(QStringLiteral(" · 已筛选")));
        QTest::qWait(20);
        QVERIFY(!again.status_texts.contains(KeptSettings::UNREADABLE_TEXT));
    }

    // The window's and the board's places, kept from the last run; a place on
    // a screen this session does not have (the screen is 1920x1080 here) is
    // left alone: the window opens maximised, the board where it would.
    void a_place_is_restored_only_onto_a_screen_there_is_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QRect>("expected");  // null: not restored

        QTest::newRow("on the screen") << "100 80 900 600" << QRect(100, 80, 900, 600);
        QTest::newRow("on a screen that is gone") << "2100 80 900 600" << QRect();
        QTest::newRow("above the screen") << "100 -2000 900 600" << QRect();
        QTest::newRow("its edge off the screen, moved in")
            << "1200 80 900 600" << QRect(1020, 80, 900, 600);
        QTest::newRow("unreadable") << "wide and tall" << QRect();
        QTest::newRow("no size") << "100 80 0 600" << QRect();
    }

    void a_place_is_restored_only_onto_a_screen_there_is()
    {
        QFETCH(QString, kept);
        QFETCH(QRect, expected);
        {
            Start start;
            start.actions().keep_settings->setChecked(true);
        }
        {
            QSettings settings(file_, QSettings::IniFormat);
            settings.setValue(QStringLiteral("texts/window_place"), kept);
            settings.setValue(QStringLiteral("texts/board_place"), kept);
        }
        Start again;
        QVERIFY(again.actions().keep_settings->isChecked());  // the file was not refused
        again.window->show_at_start();
        QVERIFY(QTest::qWaitForWindowExposed(again.window.get()));
        if (expected.isNull()) {
            QVERIFY(again.window->isMaximized());
        } else {
            QVERIFY(!again.window->isMaximized());
            QCOMPARE(again.window->geometry(), expected);
        }
        again.actions().stage_board->trigger();
        auto* board = again.window->findChild<StageBoard*>();
        QVERIFY(board);
        if (expected.isNull())
            QVERIFY(!board->geometry().intersects(QRect(1920, -3000, 10000, 10000)));
        else
            QCOMPARE(board->geometry(), expected);
    }

    // Both places are saved as the trader leaves them and come back together.
    void the_places_come_back_at_the_next_start()
    {
        {
            Start start;
            start.actions().keep_settings->setChecked(true);
            start.window->show_at_start();
            start.window->showNormal();
            start.window->setGeometry(60, 50, 1000, 700);
            start.actions().stage_board->trigger();
            auto* board = start.window->findChild<StageBoard*>();
            board->setGeometry(300, 200, 800, 500);
            board->close();
            start.window->close();
        }
        Start again;
        again.window->show_at_start();
        QVERIFY(QTest::qWaitForWindowExposed(again.window.get()));
        QCOMPARE(again.window->geometry(), QRect(60, 50, 1000, 700));
        again.actions().stage_board->trigger();
        QCOMPARE(again.window->findChild<StageBoard*>()->geometry(), QRect(300, 200, 800, 500));
    }

    // 深色主题 kept: after a restart every window and dialog is dark from the
    // start, the main window, the rule dialog and the board alike.
    void a_kept_dark_theme_reaches_every_window_from_the_start()
    {
        {
            Start start;
            start.actions().keep_settings->setChecked(true);
            start.actions().dark_theme->setChecked(true);
        }
        set_dark_theme(false);
        Start again;
        QVERIFY(again.actions().dark_theme->isChecked());
        const QColor dark = dark_palette().color(QPalette::Window);
        again.window->show_at_start();
        QVERIFY(QTest::qWaitForWindowExposed(again.window.get()));
        QCOMPARE(again.window->palette().color(QPalette::Window), dark);
        QCOMPARE(again.window->right_table()->palette().color(QPalette::Base),
            dark_palette().color(QPalette::Base));
        QColor dialog_colour;
        QTimer::singleShot(0, [&dialog_colour] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            dialog_colour = dialog->palette().color(QPalette::Window);
            dialog->close();
        });
        again.rules().edit_rule();
        QCOMPARE(dialog_colour, dark);
        again.actions().stage_board->trigger();
        QCOMPARE(again.window->findChild<StageBoard*>()->palette().color(QPalette::Window), dark);
    }

    void unticking_deletes_the_file()
    {
        {
            Start start;
            start.actions().keep_settings->setChecked(true);
            start.actions().alerts->setChecked(true);
            QVERIFY(QFileInfo::exists(file_));
            start.actions().keep_settings->setChecked(false);
            QVERIFY(!QFileInfo::exists(file_));
            start.actions().sound->setChecked(true);
            start.rules().set_rule(liquid_and_spread());
        }
        QCOMPARE(everything_under(config_home_->path()), QStringList());
        Start again;
        QVERIFY(again.all_off());
    }

    void the_file_is_for_its_owner_only()
    {
        const mode_t before = ::umask(0);
        Start start;
        start.actions().keep_settings->setChecked(true);
        QCOMPARE(mode_of(file_), mode_t(0600));
        QCOMPARE(mode_of(QFileInfo(file_).absolutePath()), mode_t(0700));
        QVERIFY(QFile::setPermissions(file_, QFile::permissions(file_) | QFile::ReadOther));
        start.actions().filter->setChecked(true);
        QCOMPARE(mode_of(file_), mode_t(0600));
        ::umask(before);
    }

    // One bad value is ignored alone: the status line names its key, the good
    // values beside it apply, and the file is left as it is until a save.
    void a_bad_value_is_ignored_alone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named");
        QTest::addColumn<double>("min_score");  // NaN: none
        QTest::addColumn<bool>("filter");
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("not a number")
            << QByteArray("[rule]\nmin_score=lots\nmin_liquidity=500\n[switches]\nfilter=true\n")
            << QStringLiteral("rule/min_score") << none << true;
        QTest::newRow("score over 100") << QByteArray("[rule]\nmin_score=101\n")
                                        << QStringLiteral("rule/min_score") << none << false;
        QTest::newRow("share over 1") << QByteArray("[rule]\nmax_top10_share=1.5\nmin_score=70\n")
                                      << QStringLiteral("rule/max_top10_share") << 70.0 << false;
        QTest::newRow("negative liquidity")
            << QByteArray("[rule]\nmin_liquidity=-1\n[switches]\nfilter=true\n")
            << QStringLiteral("rule/min_liquidity") << none << true;
        QTest::newRow("holders not whole") << QByteArray("[rule]\nmin_holders=1.5\nmin_score=5\n")
                                           << QStringLiteral("rule/min_holders") << 5.0 << false;
        QTest::newRow("half a range") << QByteArray("[rule]\nmarket_cap_low=1000\n")
                                      << QStringLiteral("rule/market_cap_low") << none << false;
        QTest::newRow("reversed range")
            << QByteArray("[rule]\nmarket_cap_low=9000\nmarket_cap_high=10\nmin_score=40\n")
            << QStringLiteral("rule/market_cap_low、rule/market_cap_high") << 40.0 << false;
        QTest::newRow("infinite") << QByteArray("[rule]\nmin_liquidity=inf\n")
                                  << QStringLiteral("rule/min_liquidity") << none << false;
        QTest::newRow("switch neither true nor false")
            << QByteArray("[rule]\nmin_score=60\n[switches]\nalerts=maybe\nfilter=true\n")
            << QStringLiteral("switches/alerts") << 60.0 << true;
        QTest::newRow("threshold over 99%")
            << QByteArray("[rule]\nmin_score=60\n[numbers]\nstage_threshold=1.5\n")
            << QStringLiteral("numbers/stage_threshold") << 60.0 << false;
        QTest::newRow("threshold not a number")
            << QByteArray("[numbers]\nstage_threshold=most\n[switches]\nfilter=true\n")
            << QStringLiteral("numbers/stage_threshold") << none << true;
        QTest::newRow("bundler share over 1")
            << QByteArray("[rule]\nmax_bundler_share=1.2\nmin_score=30\n")
            << QStringLiteral("rule/max_bundler_share") << 30.0 << false;
        QTest::newRow("tax negative") << QByteArray("[rule]\nmax_tax=-0.1\n")
                                      << QStringLiteral("rule/max_tax") << none << false;
        QTest::newRow("fills not whole") << QByteArray("[rule]\nmin_dev_fills=2.5\n")
                                         << QStringLiteral("rule/min_dev_fills") << none << false;
        QTest::newRow("same creator 0") << QByteArray("[rule]\nmax_same_creator=0\n")
                                        << QStringLiteral("rule/max_same_creator") << none << false;
        QTest::newRow("copycats maybe")
            << QByteArray("[rule]\nexcludes_copycats=yes\n")
            << QStringLiteral("rule/excludes_copycats") << none << false;
        QTest::newRow("two bad keys")
            << QByteArray("[rule]\nmin_score=x\n[switches]\nsound=1\nfilter=true\n")
            << QStringLiteral("rule/min_score、switches/sound") << none << true;
    }

    void a_bad_value_is_ignored_alone()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        QFETCH(double, min_score);
        QFETCH(bool, filter);
        write_file(content);
        Start start;
        QTRY_COMPARE(start.window->status_label()->text(),
            QStringLiteral("设置 %1 无效，已忽略").arg(named));
        QCOMPARE(start.rules().rule().min_score.has_value(), !std::isnan(min_score));
        if (!std::isnan(min_score))
            QCOMPARE(*start.rules().rule().min_score, min_score);
        QCOMPARE(start.actions().filter->isChecked(), filter);
        QVERIFY(!start.actions().alerts->isChecked());
        QCOMPARE(start.threshold(), DEFAULT_FILLING_THRESHOLD);
        QVERIFY(start.actions().keep_settings->isChecked());  // the good values are kept on
        QFile file(file_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // The first save after a partial load writes the values the window has,
    // and the file as it was is kept beside it.
    void a_file_with_a_bad_value_is_kept_as_bad_before_a_save()
    {
        const QByteArray content("[rule]\nmin_score=lots\nmin_liquidity=500\n");
        write_file(content);
        Start start;
        QVERIFY(!QFileInfo::exists(file_ + QStringLiteral(".bad")));
        start.actions().filter->setChecked(true);

        QFile bad(file_ + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), content);
        const QSettings saved(file_, QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("switches/filter")).toString(), QStringLiteral("true"));
        QCOMPARE(
            saved.value(QStringLiteral("rule/min_liquidity")).toString(), QStringLiteral("500"));
        QVERIFY(!saved.contains(QStringLiteral("rule/min_score")));
        // The next save replaces only the file.
        start.actions().filter->setChecked(false);
        bad.close();
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), content);
    }

    // What is not a small regular file is not read at all: the defaults stay,
    // the status line says so, and ticking 记住这些设置 moves it aside whole
    // (a symlink as the link itself) and writes a file of our own.
    void a_file_refused_before_reading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not an INI file") << QStringLiteral("garbage");
        QTest::newRow("over 64 KiB") << QStringLiteral("large");
        QTest::newRow("symlink to a good file") << QStringLiteral("symlink");
        QTest::newRow("dangling symlink") << QStringLiteral("dangling");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
    }

    void a_file_refused_before_reading()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        const QByteArray good("[rule]\nmin_score=60\n[switches]\nfilter=true\n");
        const QString target = config_home_->filePath(QStringLiteral("elsewhere.conf"));
        QByteArray content;
        if (kind == QStringLiteral("garbage")) {
            content = QByteArray("[rule\n\xff\xfe\x00garbage=\n", 19);
            write_file(content);
        } else if (kind == QStringLiteral("large")) {
            content = good + QByteArray(";").repeated(KeptSettings::MAX_SETTINGS_FILE_BYTES) + "\n";
            write_file(content);
        } else if (kind == QStringLiteral("symlink") || kind == QStringLiteral("dangling")) {
            if (kind == QStringLiteral("symlink")) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(good);
                file.close();
                QVERIFY(QFile::setPermissions(
                    target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
            }
            QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(file_).constData()),
                0);
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(file_).constData(), 0600), 0);
        }

        Start start;  // a FIFO read would hang here
        QVERIFY(start.all_off());
        QTRY_COMPARE(start.window->status_label()->text(), KeptSettings::UNREADABLE_TEXT);

        start.actions().keep_settings->setChecked(true);
        QVERIFY(start.actions().keep_settings->isChecked());
        const QString bad = file_ + QStringLiteral(".bad");
        const QFileInfo kept(bad);
        QVERIFY(kept.exists() || kept.isSymLink());
        if (kind == QStringLiteral("symlink") || kind == QStringLiteral("dangling")) {
            QVERIFY(kept.isSymLink());
            QCOMPARE(kept.symLinkTarget(), target);
        } else if (kind == QStringLiteral("fifo")) {
            struct stat info { };
            QCOMPARE(::lstat(QFile::encodeName(bad).constData(), &info), 0);
            QVERIFY(S_ISFIFO(info.st_mode));
        } else {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
        // Ours now: a regular private file with the window's (default) values.
        const QFileInfo written(file_);
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(mode_of(file_), mode_t(0600));
        QVERIFY(!QSettings(file_, QSettings::IniFormat).contains(QStringLiteral("rule/min_score")));
        if (kind == QStringLiteral("symlink")) {
            // The file the link named is neither rewritten nor chmod'ed.
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), good);
            QCOMPARE(mode_of(target), mode_t(0604));
        }
    }

    void a_folder_in_the_file_s_place_is_unreadable_and_unwritable()
    {
        QVERIFY(QDir().mkpath(file_));
        Start start;
        QVERIFY(start.all_off());
        QTRY_COMPARE(start.window->status_label()->text(), KeptSettings::UNREADABLE_TEXT);
        start.actions().keep_settings->setChecked(true);
        QVERIFY(!start.actions().keep_settings->isChecked());
        QTRY_COMPARE(start.window->status_label()->text(), KeptSettings::UNWRITABLE_TEXT);
        QVERIFY(QFileInfo(file_).isDir());
    }

    void a_rule_reads_back_as_written_data()
    {
        QTest::addColumn<TokenRule>("rule");
        QTest::newRow("empty") << TokenRule {};
        QTest::newRow("strict anti-rug") << strict_anti_rug_rule();
        QTest::newRow("every condition") << liquid_and_spread();
        TokenRule edges;
        edges.min_score = 100.0;
        edges.min_liquidity = 0.0;
        edges.min_holders = 0;
        edges.max_top10_share = 1.0;
        edges.max_insider_share = 0.3333;
        QTest::newRow("range edges") << edges;
        QTest::newRow("strict anti-rug with the creator") << strict_anti_rug_dev_rule();
        TokenRule marks;
        marks.excludes_dev_sold_out = true;
        marks.max_dev_share = 0.1;
        marks.max_bundler_share = 0.2;
        marks.max_new_wallet_share = 0.0;
        marks.min_kol_share = 1.0;
        marks.min_dev_fills = 0;
        marks.excludes_wash_trading = true;
        marks.max_tax = 0.0525;
        marks.excludes_copycats = true;
        marks.max_same_creator = 1;
        QTest::newRow("every mark condition at its edge") << marks;
    }

    void a_rule_reads_back_as_written()
    {
        QFETCH(TokenRule, rule);
        QSettings settings(
            config_home_->filePath(QStringLiteral("rule.ini")), QSettings::IniFormat);
        write_rule(settings, liquid_and_spread());
        write_rule(settings, rule);  // replaces every earlier condition
        settings.sync();
        const QSettings read(settings.fileName(), QSettings::IniFormat);
        const std::optional<TokenRule> back = read_rule(read);
        QVERIFY(back);
        QVERIFY(*back == rule);
    }
};

QTEST_MAIN(KeptSettingsTest)
#include "tst_kept_settings.moc"

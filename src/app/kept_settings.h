#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "tokens/token_rule.h"

class QAction;

namespace monitor {

// The trader's rule and switches, kept across starts in one INI file only
// while 记住这些设置 is ticked: the file exists exactly while it is on. Without
// that file nothing is read or written.
class KeptSettings final : public QObject {
    Q_OBJECT
public:
    // `keep_box` is 记住这些设置 and must outlive this; `read_rule` gives the
    // rule to save, `apply_rule` takes the one restored.
    KeptSettings(QString file_path, QAction& keep_box, std::function<const TokenRule&()> read_rule,
        std::function<void(const TokenRule&)> apply_rule);

    // A switch kept under `key`; every one is added before start().
    void add_switch(const QString& key, QAction& action);
    // A number kept under `key`, from `low` to `high`: `read` gives the value
    // to save, `apply` takes the one restored. Whoever changes it calls
    // save_if_kept().
    void add_number(const QString& key, double low, double high, std::function<double()> read,
        std::function<void(double)> apply);

    // Contract addresses kept under `key` (at most `most`), one text: `read`
    // gives those to save, `apply` takes the ones restored. Whoever changes
    // them calls save_if_kept().
    void add_addresses(const QString& key, std::size_t most, std::function<QStringList()> read,
        std::function<void(const QStringList&)> apply);
    // A text kept under `key` (a window's place, a table's hidden columns):
    // `read` gives the text to save, `apply` takes the one restored and
    // leaves alone what it cannot use, so a text is never a bad value.
    void add_text(const QString& key, std::function<QString()> read,
        std::function<void(const QString&)> apply);

    // Restores the file's settings if the file exists, key by key: a bad
    // value is ignored alone and the status line names its key; the others
    // apply. A file that is not a regular file (a symlink included) or is
    // over MAX_SETTINGS_FILE_BYTES is not read, and a file that cannot be read
    // leaves the defaults; the status line says so. A file that failed to
    // load is moved to "<file>.bad" before the next save writes the file.
    // From then on the window's wiring calls keep() when 记住这些设置 is
    // switched and save_if_kept() at every change.
    void start();

    // 记住这些设置 switched: on writes the file (or unticks the box and says
    // so if it cannot), off removes it.
    void keep(bool on);

    const QString& file_path() const { return file_path_; }

    // Saves the rule, the switches and the numbers, if keeping is on.
    void save_if_kept();

Q_SIGNALS:
    void status_text_requested(const QString& text, int duration_ms);

public:
    static const QString UNREADABLE_TEXT;
    static const QString UNWRITABLE_TEXT;
    // "{key}": the keys of the bad values, as the file spells them.
    static const QString BAD_KEY_TEXT;
    static constexpr qint64 MAX_SETTINGS_FILE_BYTES = 64 * 1024;

private:
    struct Switch {
        QString key;
        QAction* action;
    };

    struct Number {
        QString key;
        double low;
        double high;
        std::function<double()> read;
        std::function<void(double)> apply;
    };

    struct Addresses {
        QString key;
        std::size_t most;
        std::function<QStringList()> read;
        std::function<void(const QStringList&)> apply;
    };

    struct Text {
        QString key;
        std::function<QString()> read;
        std::function<void(const QString&)> apply;
    };

    QStringList restore();
    bool save();
    void report(const QString& text);

    QString file_path_;
    QAction& keep_box_;
    std::function<const TokenRule&()> read_rule_;
    std::function<void(const TokenRule&)> apply_rule_;
    std::vector<Switch> switches_;
    std::vector<Number> numbers_;
    std::vector<Addresses> addresses_;
    std::vector<Text> texts_;
    bool failed_to_load_ = false;
};

// Where the settings live: token-monitor/token-monitor.conf in the user's
// XDG config folder ($XDG_CONFIG_HOME, else ~/.config); empty when there is
// no such folder.
QString kept_settings_file();

}  // namespace monitor

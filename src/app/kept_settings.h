#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

class QAction;

namespace monitor {

class RuleAlerts;

// The trader's rule and switches, kept across starts in one INI file only
// while 记住这些设置 is ticked: the file exists exactly while it is on. Without
// that file nothing is read or written.
class KeptSettings final : public QObject {
    Q_OBJECT
public:
    // `rules` must outlive this.
    KeptSettings(QString file_path, RuleAlerts& rules);

    // A switch kept under `key`; every one is added before start().
    void add_switch(const QString& key, QAction& action);
    // A number kept under `key`, from `low` to `high`: `read` gives the value
    // to save, `apply` takes the one restored. Whoever changes it calls
    // save_if_kept().
    void add_number(const QString& key, double low, double high, std::function<double()> read,
        std::function<void(double)> apply);

    // A text kept under `key` (a window's place, a table's hidden columns):
    // `read` gives the text to save, `apply` takes the one restored and
    // leaves alone what it cannot use, so a text is never a bad value.
    void add_text(const QString& key, std::function<QString()> read,
        std::function<void(const QString&)> apply);

    // Restores the file's settings if the file exists. A file that cannot be
    // read or holds a bad value is left as it is, the defaults stay and the
    // status line says so. From then on the window's wiring calls keep() when
    // 记住这些设置 is switched and save_if_kept() at every change.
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

    struct Text {
        QString key;
        std::function<QString()> read;
        std::function<void(const QString&)> apply;
    };

    bool restore();
    bool save() const;
    void report(const QString& text);

    QString file_path_;
    RuleAlerts& rules_;
    std::vector<Switch> switches_;
    std::vector<Number> numbers_;
    std::vector<Text> texts_;
};

// Where the settings live: token-monitor/token-monitor.conf in the user's
// XDG config folder ($XDG_CONFIG_HOME, else ~/.config); empty when there is
// no such folder.
QString kept_settings_file();

}  // namespace monitor

#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace monitor::test {

// Takes the place of the browser for http and https while it lives, so tests
// see every page address that the views open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QObject* parent = nullptr)
        : QObject(parent)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open_url");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open_url");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    QList<QUrl> urls;

public slots:
    void open_url(const QUrl& url) { urls.append(url); }
};

}  // namespace monitor::test

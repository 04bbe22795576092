#pragma once

// Every address a window under test asked the desktop to open. TestMain makes it the handler of
// file, http and https addresses before any test runs: QDesktopServices asks it instead of
// starting the desktop's opener, so no test ever starts a browser.

#include <QList>
#include <QObject>
#include <QUrl>

namespace console_test {

class OpenedUrls : public QObject {
    Q_OBJECT

  public:
    OpenedUrls();
    ~OpenedUrls() override;

    // The one TestMain made, while it is there.
    static OpenedUrls& Instance();

    QList<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace console_test

// How the main window meets the detail windows and the history: shown ranked
// rows are tracked, an activated row opens one window per token, and open
// windows follow each refresh.

#include <memory>

#include <QSignalSpy>
#include <QtTest>

#include "app/window_harness.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/token_detail_charts.h"
#include "views/token_detail_window.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

const std::string RANKED = "0x1111111111111111111111111111111111111111";
const std::string UNRANKED = "0x2222222222222222222222222222222222222222";

struct Harness : test::WindowHarness {
    Harness()
    {
        open();
        window->handle_new_tokens(json::array({
            test::passing_token(
                RANKED, { { "name", "Ranked" }, { "holders", 100 }, { "liquidity", 5000 } }),
            { { "contractAddress", UNRANKED }, { "name", "Plain" }, { "exclusive", 0 } },
        }));
        window->update_display();
    }

    QList<TokenDetailWindow*> detail_windows() const
    {
        return window->findChildren<TokenDetailWindow*>(Qt::FindDirectChildrenOnly);
    }
    TokenRecord pooled(const std::string& address)
    {
        return window->store().all_tokens_pool().at(address);
    }
};

}  // namespace

class DetailWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shown_ranked_rows_are_tracked()
    {
        Harness h;
        QVERIFY(h.window->store().history().tracks(RANKED));
        QVERIFY(!h.window->store().history().tracks(UNRANKED));
    }

    void one_window_per_token()
    {
        Harness h;
        Q_EMIT h.window->right_table()->token_activated(h.pooled(RANKED));
        Q_EMIT h.window->right_table()->token_activated(h.pooled(RANKED));
        QCOMPARE(h.detail_windows().size(), 1);
        TokenDetailWindow* ranked = h.detail_windows().front();
        QVERIFY(ranked->isWindow());
        QVERIFY(ranked->isVisible());

        Q_EMIT h.window->left_table()->token_activated(h.pooled(UNRANKED));
        QCOMPARE(h.detail_windows().size(), 2);
        // Opening it tracks the token, which the ranking never showed.
        QVERIFY(h.window->store().history().tracks(UNRANKED));
    }

    void open_windows_follow_each_refresh()
    {
        Harness h;
        QSignalSpy refreshed(h.window.get(), &TokenMonitor::refreshed);
        Q_EMIT h.window->right_table()->token_activated(h.pooled(RANKED));
        TokenDetailWindow* detail = h.detail_windows().front();
        QCOMPARE(detail->charts()->points(SampleField::holders).size(), 1);

        h.clock->advance(1);
        h.window->handle_update_tokens(
            json::array({ { { "contractAddress", RANKED }, { "holders", 700 } } }));
        QCOMPARE(detail->charts()->points(SampleField::holders).size(), 1);
        h.window->update_display();
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(detail->charts()->points(SampleField::holders).size(), 2);
        QCOMPARE(detail->charts()->points(SampleField::holders).last().y(), 700.0);
    }

    void a_token_back_in_the_pool_gets_a_new_window()
    {
        Harness h;
        const std::string finished = "0x3333333333333333333333333333333333333333";
        h.window->handle_new_tokens(
            json::array({ { { "contractAddress", finished }, { "progress", 1 } } }));
        const TokenRecord first_record = h.pooled(finished);
        Q_EMIT h.window->left_table()->token_activated(first_record);
        h.clock->advance(1801);
        h.window->cleanup_token_pool();
        h.window->update_display();
        QVERIFY(h.detail_windows().front()->left_the_pool());

        // Still gone: the open window is raised.
        Q_EMIT h.window->left_table()->token_activated(first_record);
        QCOMPARE(h.detail_windows().size(), 1);
        // Back through an update: a new token, a new window.
        h.window->handle_update_tokens(
            json::array({ { { "contractAddress", finished }, { "progress", 1 } } }));
        Q_EMIT h.window->left_table()->token_activated(first_record);
        QCOMPARE(h.detail_windows().size(), 2);
        QVERIFY(!h.detail_windows().back()->left_the_pool());
    }

    void a_closed_window_is_gone()
    {
        Harness h;
        Q_EMIT h.window->right_table()->token_activated(h.pooled(RANKED));
        QPointer<TokenDetailWindow> detail = h.detail_windows().front();
        detail->close();
        QTRY_VERIFY(detail.isNull());
        QVERIFY(!h.window->store().history().find(RANKED)->watched());
    }
};

QTEST_MAIN(DetailWiringTest)
#include "tst_detail_wiring.moc"

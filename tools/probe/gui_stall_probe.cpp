// gui-stall-probe <window id> <seconds>
// How long a window's GUI thread keeps its user waiting, measured from
// outside: the probe sends the window the window manager's ping
// (_NET_WM_PING), which the toolkit answers from its event loop, one ping at
// a time. A thread busy with anything else answers late. Each second it
// prints "<second> <longest wait in ms> <answers>"; a ping still unanswered
// counts with its age. It ends after <seconds>, or with status 1 when the X
// connection fails.
//
// The answer goes to the root window with the redirect mask, which the X
// server delivers to the one client holding the redirect: the window
// manager. So the probe runs where there is none and takes that part itself,
// mapping and configuring windows as they ask.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Prober {
public:
    Prober(xcb_connection_t* connection, xcb_window_t window)
        : connection_(connection)
        , window_(window)
        , root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , protocols_(atom(connection, "WM_PROTOCOLS"))
        , ping_(atom(connection, "_NET_WM_PING"))
    {
    }

    bool take_the_redirect()
    {
        const std::uint32_t mask
            = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        return error == nullptr;
    }

    void send_ping()
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = protocols_;
        event.data.data32[0] = ping_;
        event.data.data32[1] = ++serial_;  // the time stamp slot, echoed back
        event.data.data32[2] = window_;
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
        sent_at_ = Clock::now();
    }

    // True when the answer to the last ping has come.
    bool read_answers()
    {
        bool answered = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                answered = answered
                    || (message->data.data32[0] == ping_ && message->data.data32[1] == serial_);
                break;
            }
            case XCB_MAP_REQUEST:
                xcb_map_window(
                    connection_, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                grant(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            }
            std::free(event);
        }
        xcb_flush(connection_);
        return answered;
    }

    Clock::time_point sent_at() const { return sent_at_; }

private:
    void grant(const xcb_configure_request_event_t& request)
    {
        std::uint32_t values[7];
        int count = 0;
        const std::uint16_t mask = request.value_mask;
        const auto add = [&](std::uint16_t bit, std::uint32_t value) {
            if (mask & bit)
                values[count++] = value;
        };
        add(XCB_CONFIG_WINDOW_X, std::uint32_t(request.x));
        add(XCB_CONFIG_WINDOW_Y, std::uint32_t(request.y));
        add(XCB_CONFIG_WINDOW_WIDTH, request.width);
        add(XCB_CONFIG_WINDOW_HEIGHT, request.height);
        add(XCB_CONFIG_WINDOW_BORDER_WIDTH, request.border_width);
        add(XCB_CONFIG_WINDOW_SIBLING, request.sibling);
        add(XCB_CONFIG_WINDOW_STACK_MODE, request.stack_mode);
        xcb_configure_window(connection_, request.window, mask, values);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_window_t root_;
    xcb_atom_t protocols_;
    xcb_atom_t ping_;
    std::uint32_t serial_ = 0;
    Clock::time_point sent_at_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gui-stall-probe <window id> <seconds>\n");
        return 2;
    }
    const auto window = xcb_window_t(std::stoul(argv[1], nullptr, 0));
    const int seconds = std::atoi(argv[2]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "gui-stall-probe: cannot reach the X server\n");
        return 1;
    }
    Prober prober(connection, window);
    if (!prober.take_the_redirect()) {
        std::fprintf(stderr, "gui-stall-probe: a window manager holds the root window\n");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    constexpr auto PAUSE_BETWEEN_PINGS = std::chrono::milliseconds(20);

    prober.send_ping();
    bool waiting = true;
    Clock::time_point next_ping;
    for (int second = 1; second <= seconds; ++second) {
        const Clock::time_point second_ends = start + std::chrono::seconds(second);
        double longest_ms = 0.0;
        int answers = 0;
        while (Clock::now() < second_ends) {
            // Events xcb has already read sit in its queue, not in the socket.
            if (waiting && prober.read_answers()) {
                longest_ms = std::max(longest_ms, ms_since(prober.sent_at()));
                ++answers;
                waiting = false;
                next_ping = Clock::now() + PAUSE_BETWEEN_PINGS;
                continue;
            }
            if (!waiting && Clock::now() >= next_ping) {
                prober.send_ping();
                waiting = true;
                continue;
            }
            const auto until = waiting ? second_ends : std::min(second_ends, next_ping);
            const auto wait
                = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd fd { xcb_get_file_descriptor(connection), POLLIN, 0 };
            poll(&fd, 1, int(std::max<long long>(0, wait.count())));
            if (xcb_connection_has_error(connection)) {
                std::fprintf(stderr, "gui-stall-probe: the X connection failed\n");
                return 1;
            }
            if (!waiting)
                prober.read_answers();  // nothing is awaited; only drained
        }
        if (waiting)
            longest_ms = std::max(longest_ms, ms_since(prober.sent_at()));
        std::printf("%d %.1f %d\n", second, longest_ms, answers);
        std::fflush(stdout);
    }
    xcb_disconnect(connection);
    return 0;
}

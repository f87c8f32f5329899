#pragma once

#include <QByteArray>

#include <cstddef>
#include <deque>

namespace monitor {

// Messages received and not yet handled, oldest first, with their size.
class MessageQueue {
public:
    struct Message {
        QByteArray bytes;  // a text frame as its UTF-8
        bool is_text = true;
    };

    void push(QByteArray bytes, bool is_text)
    {
        bytes_ += bytes.size();
        messages_.push_back({ std::move(bytes), is_text });
    }
    Message pop()
    {
        Message message = std::move(messages_.front());
        messages_.pop_front();
        bytes_ -= message.bytes.size();
        return message;
    }
    void clear()
    {
        messages_.clear();
        bytes_ = 0;
    }

    bool empty() const { return messages_.empty(); }
    std::size_t size() const { return messages_.size(); }
    qint64 bytes() const { return bytes_; }

private:
    std::deque<Message> messages_;
    qint64 bytes_ = 0;
};

}  // namespace monitor

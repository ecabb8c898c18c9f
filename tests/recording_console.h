// A console that records what it is asked to do, for comparing whole runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"

namespace kolrix::detail::testing {

struct Event {
    enum class Kind { set, write };
    Kind kind;
    Change change;      // for set
    Attributes word;    // for set
    std::string bytes;  // for write

    friend bool operator==(const Event& a, const Event& b) {
        return a.kind == b.kind &&
               (a.kind == Kind::write ? a.bytes == b.bytes : a.change == b.change && a.word == b.word);
    }

    friend void PrintTo(const Event& event, std::ostream* out) {
        static const char* const changes[] = {"whole", "fore", "back", "line_end", "resumed"};
        if (event.kind == Kind::write) {
            *out << "write(\"" << event.bytes << "\")";
        } else {
            *out << changes[static_cast<int>(event.change)] << "(0x" << std::hex << event.word << std::dec << ")";
        }
    }
};

inline Event whole(Attributes word) {
    return {Event::Kind::set, Change::whole, word, {}};
}
inline Event fore(Attributes word) {
    return {Event::Kind::set, Change::foreground, word, {}};
}
inline Event back(Attributes word) {
    return {Event::Kind::set, Change::background, word, {}};
}
inline Event line_end(Attributes word) {
    return {Event::Kind::set, Change::line_end, word, {}};
}
inline Event resumed(Attributes word) {
    return {Event::Kind::set, Change::resumed, word, {}};
}
inline Event text(std::string bytes) {
    return {Event::Kind::write, Change::whole, 0, std::move(bytes)};
}

// Starts with the given word; a detached one has no console behind it, so its
// attribute operations fail while writes still go through. One that is not
// readable fails only its reads.
class RecordingConsole final : public Console {
public:
    explicit RecordingConsole(Attributes start = 0x07, bool attached = true, bool readable = true)
        : word_(start), attached_(attached), readable_(readable) {}

    bool read_attributes(Attributes& word) override {
        if (attached_ && readable_) {
            word = word_;
        }
        return attached_ && readable_;
    }

    bool apply_attributes(Attributes word, Change change) override {
        if (!attached_) {
            return false;
        }
        word_ = word;
        events.push_back({Event::Kind::set, change, word, {}});
        return true;
    }

    bool write(const char* bytes, std::size_t size) override {
        events.push_back(text(std::string(bytes, size)));
        return true;
    }

    // The bytes of all writes, in order.
    std::string written() const {
        std::string all;
        for (const Event& event : events) {
            all += event.bytes;
        }
        return all;
    }

    std::vector<Event> events;

private:
    Attributes word_;
    bool attached_;
    bool readable_;
};

}  // namespace kolrix::detail::testing

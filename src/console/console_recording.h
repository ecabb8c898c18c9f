// What a call asks of a console, kept to be done later.
#pragma once

#include <cerrno>
#include <cstddef>

#include "console/console.h"
#include "console/inline_buffer.h"

namespace kolrix::detail {

// Keeps the writes and attribute changes asked of it, in order, and does
// them on `console` at finish(): a call whose formatting fails halfway then
// leaves the console untouched. The console's word is read once, at the
// first read; from then on this recording answers with the word it has set,
// which is what the console would answer, as long as nobody else changes it
// meanwhile (a library call holds its console lock). Writes with no change
// between them become one: the console gets each run of text between two
// changes in one write, however many pieces the call formatted it in.
class ConsoleRecording final : public Console {
public:
    explicit ConsoleRecording(Console& console) : console_(console) {}

    bool read_attributes(Attributes& word) override {
        if (!read_) {
            read_ = true;
            readable_ = console_.read_attributes(word_);
        }
        if (readable_) {
            word = word_;
        }
        return readable_;
    }
    bool apply_attributes(Attributes word, Change change) override {
        Step* const step = steps_.add();
        if (step != nullptr) {
            *step = {text_.size(), word, change, true};
        }
        word_ = word;
        return true;
    }
    bool write(const char* bytes, std::size_t size) override {
        text_.append(bytes, size);
        Step* step = steps_.size() != 0 ? steps_.data() + steps_.size() - 1 : nullptr;
        if (step == nullptr || step->attributes) {
            step = steps_.add();
        }
        if (step != nullptr) {
            *step = {text_.size(), 0, Change::whole, false};
        }
        return true;
    }
    // Every piece is copied: nothing is kept in place.
    void lasting_text(const char*, const char*) {}

    // Does what was asked, in order: 0; or ENOMEM, where memory ran out for
    // what was kept, and then nothing.
    int finish() {
        if (text_.failed() || steps_.failed()) {
            return ENOMEM;
        }
        std::size_t written = 0;
        for (const Step* step = steps_.data(); step != steps_.data() + steps_.size(); ++step) {
            if (step->attributes) {
                console_.apply_attributes(step->word, step->change);
            } else {
                console_.write(text_.data() + written, step->end - written);
                written = step->end;
            }
        }
        return 0;
    }

private:
    struct Step {
        // A write: where its bytes end in text_.
        std::size_t end;
        // An attribute change.
        Attributes word;
        Change change;
        bool attributes;
    };

    Console& console_;
    bool read_ = false;
    bool readable_ = false;
    Attributes word_ = 0;
    ByteBuffer text_;
    InlineBuffer<Step, 64> steps_;
};

}  // namespace kolrix::detail

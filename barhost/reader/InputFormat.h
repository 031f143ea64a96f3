// What the first bytes of an input say it is: text, gzip (read through zlib), or a binary file that
// is named in the message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class InputKind { Undecided, Text, Gzip, Refused };

struct InputSniff {
    InputKind Kind = InputKind::Undecided;
    std::string Refusal;  // for Refused: what the file is and what to do
};

// Decides from the first bytes of the input whether it is gzip; Undecided while more might change
// that and the input has not ended (complete).
InputSniff SniffCompression(std::string_view head, bool complete);
// Decides from the first bytes of the text (at most four are needed) whether it is a binary file
// that is no CSV text (zip, UTF-16).
InputSniff SniffText(std::string_view head, bool complete);

// Inflates a gzip stream (also several members one after the other) in pieces.
class GzipInflater {
public:
    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Inflates piece, handing the text to sink piece by piece; stops when sink returns false.
    // False also when the data is damaged (see Error()).
    bool Inflate(std::string_view piece, const std::function<bool(std::string_view)>& sink);
    // The input has ended: false when it ended inside a gzip member.
    bool Finish();
    const std::string& Error() const { return error_; }

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::string out_;
    bool inMember_ = false;
    std::string error_;
};

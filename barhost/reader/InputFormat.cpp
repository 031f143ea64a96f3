/*
 * Tells from the first bytes whether an input is gzip, text or something to refuse, and unpacks
 * gzip data piece by piece through zlib. Both sniffing functions hand a table of magic bytes to
 * one matcher, which puts off its answer while more bytes could change it. The inflater keeps its
 * zlib state, output buffer and first error between calls, so the pieces must come in input order,
 * with Finish after the last one to tell a cut-off input from a whole one.
 */
#include "reader/InputFormat.h"

#include <zlib.h>

#include <algorithm>
#include <span>

namespace {

struct Magic {
    std::string_view Bytes;
    InputKind Kind;
    const char* Refusal;
};

// The longest magic the head starts with; Undecided while a longer one may still follow.
InputSniff Sniff(std::span<const Magic> magics, std::string_view head, bool complete) {
    const Magic* found = nullptr;
    bool maybe = false;
    for (const Magic& magic : magics) {
        // The head FF FE matches the UTF-16 mark in full and the UTF-32 mark in part, so the
        // answer waits for more bytes, or is UTF-16 if the input is complete.
        const std::size_t common = std::min(head.size(), magic.Bytes.size());
        if (head.substr(0, common) != magic.Bytes.substr(0, common)) {
            continue;
        }
        if (common < magic.Bytes.size()) {
            maybe = true;
        } else if (found == nullptr || magic.Bytes.size() > found->Bytes.size()) {
            found = &magic;
        }
    }
    if (maybe && !complete) {
        return InputSniff{InputKind::Undecided, ""};
    }
    return found != nullptr ? InputSniff{found->Kind, found->Refusal} : InputSniff{InputKind::Text, ""};
}

}  // namespace

InputSniff SniffCompression(std::string_view head, bool complete) {
    static constexpr Magic magics[] = {{"\x1F\x8B", InputKind::Gzip, ""}};
    return Sniff(magics, head, complete);
}

InputSniff SniffText(std::string_view head, bool complete) {
    static constexpr Magic magics[] = {
        {"PK\x03\x04", InputKind::Refused,
         "this is a zip archive (a spreadsheet saved as .xlsx is one too), not CSV text: unpack it, or save "
         "the "
         "sheet as CSV"},
        // The byte order mark of UTF-32 little-endian starts with that of UTF-16 little-endian.
        {std::string_view("\xFF\xFE\0\0", 4), InputKind::Refused, "the text is UTF-32: save it as UTF-8"},
        {std::string_view("\0\0\xFE\xFF", 4), InputKind::Refused, "the text is UTF-32: save it as UTF-8"},
        {"\xFF\xFE", InputKind::Refused, "the text is UTF-16: save it as UTF-8"},
        {"\xFE\xFF", InputKind::Refused, "the text is UTF-16: save it as UTF-8"},
    };
    return Sniff(magics, head, complete);
}

struct GzipInflater::Stream {
    z_stream Z{};
    bool Ready = false;
    // Adding 16 to the window bits makes zlib expect a gzip header and check the gzip trailer.
    Stream() { Ready = inflateInit2(&Z, 16 + MAX_WBITS) == Z_OK; }
    ~Stream() {
        if (Ready) {
            inflateEnd(&Z);
        }
    }
};

GzipInflater::GzipInflater() : stream_(std::make_unique<Stream>()), out_(std::size_t{1} << 16, '\0') {}
GzipInflater::~GzipInflater() = default;

bool GzipInflater::Inflate(std::string_view piece, const std::function<bool(std::string_view)>& sink) {
    if (!error_.empty()) {
        return false;
    }
    if (!stream_->Ready) {
        error_ = "the gzip data cannot be read: zlib did not start";
        return false;
    }
    z_stream& z = stream_->Z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    // Output that zlib still holds when the input runs out comes with the next piece; a member's
    // trailer follows its data, so no member ends with output pending.
    while (z.avail_in > 0) {
        if (!inMember_) {
            // A member after the last: gzip files may be concatenated.
            inMember_ = true;
        }
        z.next_out = reinterpret_cast<Bytef*>(out_.data());
        z.avail_out = static_cast<uInt>(out_.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = out_.size() - z.avail_out;
        // The text before damage first, so that its own faults come first however the input is cut.
        if (produced > 0 && !sink(std::string_view(out_.data(), produced))) {
            // error_ stays empty here, which tells a stop by sink from damage.
            return false;
        }
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            error_ =
                std::string("the gzip data is damaged: ") + (z.msg != nullptr ? z.msg : "inflate failed");
            return false;
        }
        // The reset readies zlib for another header at once; an input that stops here, with
        // inMember_ false, passes Finish.
        if (status == Z_STREAM_END) {
            inMember_ = false;
            inflateReset(&z);
        } else if (status == Z_BUF_ERROR && produced == 0) {
            // No input could be used and no output came, so another turn would loop forever.
            break;
        }
    }
    return true;
}

bool GzipInflater::Finish() {
    if (error_.empty() && inMember_) {
        error_ = "the gzip data ends early (the file is cut off)";
    }
    return error_.empty();
}

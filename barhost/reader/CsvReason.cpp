/*
 * Builds a reason as a chain of pieces, each either words or an option mentioned, and reads it
 * back. The builders add at the end and return the reason, so calls can be chained; Name, Give and
 * Given come down to Mention, while Say joins words. Text walks the same pieces and leaves the
 * wording of a mention to its caller.
 */
#include "reader/CsvReason.h"

#include <algorithm>

std::string_view CodeName(CsvReasonCode code) {
    // The code's value is the index, so the names must stand in the order of CsvReasonCode. The
    // assertion checks their number alone: two names swapped would still compile.
    static constexpr std::string_view names[] = {
        "not_text",         "not_utf8",         "gzip_damaged",         "gzip_cut",
        "quote_misplaced",  "quote_unclosed",   "line_too_long",        "field_count",
        "empty_input",      "no_header",        "header_below",         "header_given_unread",
        "header_twice",     "wrong_delimiter",  "separator_line_other", "skip_lines_past_end",
        "missing_columns",  "column_not_found", "column_twice",         "column_for_two",
        "missing_price",    "not_a_number",     "missing_time",         "not_a_time",
        "ambiguous_date",   "repeated_time",    "time_out_of_order",    "time_out_of_range",
        "row_after_footer", "no_bars",          "too_many_bars",        "piece_apart",
        "option_value",     "option_conflict",  "separator_picked",     "separator_line",
        "header_not_utf8",  "close_chosen",     "no_time_column",       "header_repeated",
        "footer",           "dates_settled",    "newest_first",         "rows_skipped",
        "bars_suspicious",  "flat_prices",
    };
    static_assert(std::size(names) == CsvReasonCodeCount, "a name for every code");
    return names[static_cast<std::size_t>(code)];
}

std::vector<ReadingOption> CsvReason::Options() const {
    std::vector<ReadingOption> options;
    for (const Piece& piece : pieces_) {
        if (!piece.Mention) {
            continue;
        }
        for (const OptionSetting& setting : piece.Mention->Settings) {
            // An option keeps the place of its first mention: Columns, SkipLines, Columns gives
            // Columns, SkipLines.
            if (std::find(options.begin(), options.end(), setting.Option) == options.end()) {
                options.push_back(setting.Option);
            }
        }
    }
    return options;
}

std::string CsvReason::Text(const std::function<std::string(const OptionMention&)>& write) const {
    std::string text;
    for (const Piece& piece : pieces_) {
        text += piece.Mention ? write(*piece.Mention) : piece.Text;
    }
    return text;
}

CsvReason& CsvReason::Say(std::string_view text) {
    // Words after words join the same piece, so a text said in two calls compares equal to the
    // same text said in one. A new piece begins at the start or after a mention.
    if (pieces_.empty() || pieces_.back().Mention) {
        pieces_.emplace_back();
    }
    pieces_.back().Text += text;
    return *this;
}

CsvReason& CsvReason::Say(std::size_t number) { return Say(std::to_string(number)); }

CsvReason& CsvReason::Mention(OptionMention mention) {
    pieces_.push_back(Piece{{}, std::move(mention)});
    return *this;
}

CsvReason& CsvReason::Name(ReadingOption option) {
    return Mention(OptionMention{OptionMention::Form::Name, {OptionSetting(option)}});
}

CsvReason& CsvReason::Give(ReadingOption option, std::string value) {
    return Give(OptionSetting(option, std::move(value)));
}

CsvReason& CsvReason::Give(OptionSetting setting) {
    return Mention(OptionMention{OptionMention::Form::Give, {std::move(setting)}});
}

CsvReason& CsvReason::Given(ReadingOption option, std::string value) {
    return Mention(OptionMention{OptionMention::Form::Given, {OptionSetting(option, std::move(value))}});
}

// Takes over the pieces but not the code of part. Its words go through Say, so they join words
// already standing at the end here.
CsvReason& CsvReason::Say(const CsvReason& part) {
    for (const Piece& piece : part.pieces_) {
        if (piece.Mention) {
            Mention(*piece.Mention);
        } else {
            Say(piece.Text);
        }
    }
    return *this;
}

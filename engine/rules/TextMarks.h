// Marks for texts that a user reads, so that the catalogue's extraction finds
// them where they are held (tables, constants): N_("text") and
// NC_("context", "text") for a text whose English is ambiguous. Both change
// nothing; Translate (Translate.h) looks the marked text up in a language.
#pragma once

namespace vemra::rules {

// A text and the context that tells it apart from the same English elsewhere.
struct ContextText {
    const char* context;
    const char* text;
};

constexpr const char* N_(const char* text) {
    return text;
}

constexpr ContextText NC_(const char* context, const char* text) {
    return {context, text};
}

}  // namespace vemra::rules

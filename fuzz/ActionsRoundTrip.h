#pragma once
// One "Actions.cfg" through the bindings reader and writer, with what must
// hold whatever the bytes: shared by the fuzz target and the test that
// tries the format's own characters at every place of its corpus.
//
// The bindings read from the bytes and written keep every action and its
// record; from then on writing and reading change nothing at all. (The keys
// themselves may change once: an action listed twice is written from its
// last record only.)
#include <string>

#include "core/TextFile.h"
#include "input/Input.h"

namespace actions_fuzz
{
// A button that binds is written by its number, so its text may change
// ("01" comes back "1"); everything else comes back as it was.
inline bool SameRecord(const KeyBinding& a, const KeyBinding& b)
{
    bool numbered = a.fromButton && a.bound;
    return a.code == b.code && (numbered || a.keyText == b.keyText) && a.nameText == b.nameText &&
           a.bound == b.bound && a.fromButton == b.fromButton;
}

// "" when everything holds, else what did not.
inline std::string CheckRoundTrip(const char* data, size_t size)
{
    CNInput read, reread, again;
    read.SetActionBindingLines(ReadTextLines(data, size));
    const std::string written = read.FormatActionBindings();
    reread.SetActionBindingLines(ReadTextLines(written.data(), written.size()));
    if (reread.FormatActionBindings() != written)
        return "the written text reads back to another text:\n" + written;
    if (reread.GetActionNames() != read.GetActionNames() || reread.GetActionCount() != read.GetActionCount())
        return "the actions changed";
    for (const std::string& name : read.GetActionNames())
        if (!SameRecord(*read.FindAction(name), *reread.FindAction(name)))
            return "the record of \"" + name + "\" changed";

    again.SetActionBindingLines(ReadTextLines(written.data(), written.size()));
    for (int code = 0; code < 256; ++code)
        if (!SameRecord(reread.GetKeyBinding(code), again.GetKeyBinding(code)))
            return "the binding of key " + std::to_string(code) + " changed";
    for (int button = 0; button < CNInput::kButtonBindingCount; ++button)
        if (!SameRecord(reread.GetButtonBinding(button), again.GetButtonBinding(button)))
            return "the binding of button " + std::to_string(button) + " changed";
    return "";
}
}

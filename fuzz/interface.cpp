// Fuzz target: the interface readers. Every input is read both as an ".int"
// layout and as a ".fnt" font table; the interface built from it is then
// driven (activation, hover at a few points, the focus both ways, Enter,
// every edit box given the input's bytes as keys, buffers rebuilt) and the
// input laid out as text in the font when the table was taken.
//
// Checked: edit boxes never exceed their length nor take a length past their
// bound, every index of the
// interface's and the text's arrays names one of their vertices, and a text
// object holds four vertices per character laid out.
#include "FuzzSupport.h"

#include <cstdint>
#include <string>

#include "interface/FontManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceList.h"
#include "scene/RenderObject.h"

namespace
{
bool IndicesInRange(const CPRenderObject& object)
{
    for (uint16_t index : object.GetIndices())
        if (index >= object.GetSourceVertices().size())
            return false;
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    static CPFontManager fonts;
    const char* text = reinterpret_cast<const char*>(data);

    const bool fontTaken = fonts.AddFont("fuzz", text, size, "fuzz.fnt", 2.0f, 0, 1.0f);

    auto* screen = new CPInterface();
    screen->LoadLayout(text, size, "fuzz1024.int", 0);
    screen->ActivateSilent(450);
    for (float point : {0.0f, 10.5f, 100.0f, 511.5f})
        screen->SetCursorPos(point, point);
    for (int i = 0; i < 4; ++i) {
        screen->FocusNextButton();
        screen->PressFocusedButton();
        screen->ReleaseFocusedButton();
        screen->FocusPrevButton();
    }
    for (const auto& element : screen->GetWindowList()) {
        element->SetEnabled(0);
        element->SetEnabled(1);
    }
    screen->UpdateBuffers();

    // Every edit box takes the input as keys.
    for (CPEditBox* box : screen->GetEditBoxes()) {
        FUZZ_CHECK(box->GetMaxLength() <= CPEditBox::kMaxLength);
        for (size_t i = 0; i < size && i < 256; ++i) {
            box->ProcessKey(data[i]);
            FUZZ_CHECK(box->GetLength() <= size_t(box->GetMaxLength()));
        }
    }
    FUZZ_CHECK(IndicesInRange(*screen->GetRenderObject()));
    for (size_t i = 0; i < screen->GetChildCount(); ++i)
        if (auto* quads = dynamic_cast<CPRenderObject*>(screen->GetChild(i)->GetRenderNode()))
            FUZZ_CHECK(IndicesInRange(*quads));
    screen->Deactivate();
    delete screen;

    if (fontTaken) {
        CPGameObject object("text");
        auto* quads = new CPRenderObject(&object);
        object.SetKind(0);
        object.SetRenderNode(quads);
        const std::string sample(text, size < 512 ? size : 512);
        fonts.LayoutText(&object, 0.0f, 0.0f, "fuzz", sample);
        size_t drawn = 0;
        for (char c : sample)
            drawn += c != '^';
        FUZZ_CHECK(quads->GetSourceVertices().size() == 4 * drawn);
        FUZZ_CHECK(IndicesInRange(*quads));
    }
    return 0;
}

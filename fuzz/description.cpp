// Fuzz target: an object's XML description, "Data\Descriptions\<name>", as
// a game object loads it. A load that fails must leave an empty document; a
// load that succeeds has a root element, and a copy (what a cloned object
// gets) holds the same tree.
#include "FuzzSupport.h"

#include <sys/stat.h>

#include <tinyxml.h>

#include "scene/GameObject.h"

namespace
{
// Elements and attributes below a node, walked without recursion so that a
// deep input cannot exhaust the stack here.
size_t CountElementsAndAttributes(const TiXmlNode* root)
{
    size_t count = 0;
    const TiXmlNode* node = root->FirstChild();
    while (node) {
        if (const TiXmlElement* element = node->ToElement()) {
            ++count;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                count += a->Name() != nullptr && a->Value() != nullptr ? 1 : 0;
        }
        if (node->FirstChild()) {
            node = node->FirstChild();
            continue;
        }
        while (node != root && !node->NextSibling())
            node = node->Parent();
        node = node == root ? nullptr : node->NextSibling();
    }
    return count;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    static const bool folders = [] {
        ::mkdir("Data", 0755);
        ::mkdir("Data/Descriptions", 0755);
        return true;
    }();
    (void)folders;
    FuzzWriteFile("Data/Descriptions/object.xml", data, size);
    CPGameObject object("object");
    object.SetDescriptionName("object.xml");
    const bool loaded = object.LoadDescription();
    TiXmlDocument& description = object.GetDescription();
    if (!loaded) {
        FUZZ_CHECK(description.FirstChild() == nullptr);
        return 0;
    }
    FUZZ_CHECK(description.RootElement() != nullptr);
    const TiXmlDocument copy = description;
    FUZZ_CHECK(CountElementsAndAttributes(&copy) == CountElementsAndAttributes(&description));
    return 0;
}

#include "TrashReply.h"

#include "PropertyListText.h"

#include <plist/plist.h>

#include <memory>

std::string TrashReply::toPropertyList() const
{
    const std::unique_ptr<void, decltype(&plist_free)> root(plist_new_dict(), &plist_free);
    plist_t paths = plist_new_dict();
    // libplist writes texts as they are. A pair named with bytes that no property-list text
    // can hold is left out: the reader then takes the planned destination, which is the
    // only place the tool moves an item to.
    for (const auto &[source, destination] : newPaths) {
        if (isPropertyListText(source) && isPropertyListText(destination))
            plist_dict_set_item(paths, source.c_str(), plist_new_string(destination.c_str()));
    }
    plist_dict_set_item(root.get(), "NewPaths", paths);
    if (!error.empty())
        plist_dict_set_item(root.get(), "Error", plist_new_string(toPropertyListText(error).c_str()));

    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

/*
 * Answers with a null effect record, whatever callback is passed.
 */
#include "plugin/plugin_entry.hpp"

namespace quenmira {

vst2::AEffect* create_effect(vst2::audioMasterCallback)
{
    return nullptr;
}

} // namespace quenmira

/*
 * Registers both types by name; constructing UnversionedClass switches off logging for system 13,
 * which is QUEST in SharedSystems.
 */
#include "core/startup/GameStartup.h"

#include "core/startup/ClassRegistry.h"
#include "core/startup/Debugger.h"
#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(ProjectSaveDataComponent, PLCore::SaveDataInterfaceComponent)

UnversionedClass::UnversionedClass() { PLCore::Debugger::SetLoggingEnabled(false, 13); }

PLCORE_REGISTER_CLASS(UnversionedClass)

# The calculator core's sources, relative to app/core/: what the native build
# and the Windows calculator's cross build compile.
set(VEMRA_APP_CORE_SOURCES
    Calculator.cpp
    Captions.cpp
    Messages.cpp
    NumberText.cpp
    PageFace.cpp
    PageFit.cpp
    Preferences.cpp
    Settings.cpp
    WindowLanguage.cpp
)
# The same texts in a language, from the rules' translations (vemra_translations).
set(VEMRA_APP_CORE_TRANSLATION_SOURCES TranslatedMessages.cpp)

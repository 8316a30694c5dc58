# The rules' sources, relative to engine/rules/: what the native build, the
# Windows calculator's cross build and the web page compile.
set(VEMRA_RULES_SOURCES
    CellRules.cpp
    Censored.cpp
    DecimalText.cpp
    FormatNumber.cpp
    FormatText.cpp
    InputCheck.cpp
    Language.cpp
    LocaleNumbers.cpp
    LocaleNumbersData.cpp
    MoCatalogue.cpp
    PageLink.cpp
    Quantities.cpp
    ResultText.cpp
    SheetCells.cpp
    UcumUnits.cpp
    Summary.cpp
    SheetHelp.cpp
)
# The texts in a language: the lookup in the catalogues that po/ compiles and
# embeds (vemra_catalogues), which a build that compiles it must link.
set(VEMRA_TRANSLATION_SOURCES Translate.cpp TranslatedRules.cpp TranslatedCells.cpp)

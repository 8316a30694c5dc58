# The rules' sources, relative to engine/rules/: what the native build, the
# Windows calculator's cross build and the web page compile.
set(VEMRA_RULES_SOURCES
    CellRules.cpp
    Censored.cpp
    DecimalText.cpp
    FormatNumber.cpp
    InputCheck.cpp
    LocaleNumbers.cpp
    LocaleNumbersData.cpp
    PageLink.cpp
    Quantities.cpp
    ResultText.cpp
    SheetCells.cpp
    UcumUnits.cpp
    Summary.cpp
)

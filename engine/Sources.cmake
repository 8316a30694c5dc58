# The model's sources, relative to engine/: what every build of the engine
# compiles, the Windows component's cross build among them. The result memo
# for cohorts (ForwardCache.cpp) is not among them: it needs the standard
# library's threads, which that toolchain does not have, and the component
# calculates one pair at a time.
set(VEMRA_MODEL_SOURCES
    EngineState.cpp
    OrganFlux.cpp
    ThresholdLossTable.cpp
    SteadyState.cpp
    ReferenceGrid.cpp
    grid/ReferenceGridData.cpp
    Forward.cpp
)
# Every build of the library itself: the model and the memo.
set(VEMRA_ENGINE_SOURCES ${VEMRA_MODEL_SOURCES} ForwardCache.cpp)

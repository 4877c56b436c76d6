# Quorvel's own code: the data module, the windows, the reports and the main window,
# one library, and the thin executable on top.
file(GLOB core_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/app/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/data/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/data/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/views/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/views/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/reports/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/reports/*.h)
list(FILTER core_sources EXCLUDE REGEX "/app/main\\.cpp$")
add_library(quorvel_core STATIC ${core_sources} ${CMAKE_SOURCE_DIR}/resources/quorvel.qrc
  ${CMAKE_SOURCE_DIR}/sql/schema.qrc)
target_include_directories(quorvel_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The installed embedded engine, which the user's own Firebird root links to.
set(QUORVEL_FIREBIRD_ROOT /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 CACHE PATH "The Firebird 3 engine's root")
# The program reports the project's version, the same one the Debian package carries.
target_compile_definitions(quorvel_core PRIVATE QUORVEL_FIREBIRD_ROOT="${QUORVEL_FIREBIRD_ROOT}"
  QUORVEL_VERSION="${PROJECT_VERSION}")
target_link_libraries(quorvel_core PUBLIC quorvel_db quorvel_dataset quorvel_ui quorvel_report
  Qt6::Widgets Qt6::PrintSupport Qt6::Svg)

add_executable(quorvel ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(quorvel PRIVATE quorvel_core)
set_target_properties(quorvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

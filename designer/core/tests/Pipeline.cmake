dorv_add_gtest(dorv_pipeline_units
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MotionDetectorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaneCropTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LprCsvLogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaneOverlayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LiveStreamRegistryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DispatchSummaryTest.cpp
  LIBS dorv_core)

# Tests that drive the pipeline with the recording fake plug-ins.
dorv_add_gtest(dorv_pipeline_lanes
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LaneStepTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaneOutputTest.cpp
  LIBS dorv_core dorv_fakes_control
  DEPENDS dorv_fakes
  NO_LEAK_CHECK)

dorv_add_gtest(dorv_pipeline_threads
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LPRThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrabThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BoardThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectTextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraRunControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ItemEditTest.cpp
  LIBS dorv_core dorv_fakes_control
  DEPENDS dorv_fakes
  LABELS threads
  NO_LEAK_CHECK)
target_include_directories(dorv_pipeline_threads PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

dorv_add_gtest(dorv_pipeline_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PipelineEndToEndTest.cpp
  LIBS dorv_core dorv_fakes_control
  DEPENDS dorv_fakes
  LABELS threads
  NO_LEAK_CHECK)
target_include_directories(dorv_pipeline_end_to_end PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

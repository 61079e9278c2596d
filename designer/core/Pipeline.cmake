# Sources of the lane pipeline, added to the core library.
set(DORV_PIPELINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MotionDetector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamPacing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameConversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaneCrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LprCsvLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaneOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetVideoServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LiveStreamRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DispatchSummary.cpp
)

# The days of the sample daily price files: the three trading days after the
# sample histories' last day (31 May 2024, tools/make-sample-histories.py).
# The top-up dates a daily file by its modification time, which git does not
# keep, so whatever stages the sample files dates them with this script:
#   cmake -DFOLDER=DIR -P tools/sample-days.cmake
# It dates each of these files found in DIR, under its own name or under its
# package name (the extension's last letter made "_": ct.tx_), to noon of
# its day in local time, and leaves every other file alone.
set(sample_days
  ct.txt   "2024-06-03 12:00"
  cw1.txt  "2024-06-04 12:00"
  cd.txt   "2024-06-05 12:00"
)

if(NOT DEFINED FOLDER)
  message(FATAL_ERROR "usage: cmake -DFOLDER=DIR -P sample-days.cmake")
endif()
list(LENGTH sample_days count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET sample_days ${i} name)
  list(GET sample_days ${j} day)
  string(REGEX REPLACE ".$" "_" packaged "${name}")
  foreach(candidate IN ITEMS "${name}" "${packaged}")
    if(EXISTS "${FOLDER}/${candidate}")
      execute_process(COMMAND touch -d "${day}" "${FOLDER}/${candidate}" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "can't date ${FOLDER}/${candidate} to ${day}")
      endif()
    endif()
  endforeach()
endforeach()

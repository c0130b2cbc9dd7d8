# Days since 1970-01-01 of a date of the Gregorian calendar, in `out`.
# Months are counted from March, so that a leap day ends its year.
function(days_since_1970 year month day out)
  math(EXPR month "${month}")  # "08" is 8, not a bad octal number
  math(EXPR day "${day}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 12")
  endif()
  math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400
    + (153 * (${month} - 3) + 2) / 5 + ${day} - 719469")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

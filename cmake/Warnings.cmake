# Our own code builds without warnings; third-party headers come in as SYSTEM includes.
function(vorlend_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
endfunction()

-- The boot script: run once by the boot-script module after the modules have initialised.
function __boot_script()
  return 0
end

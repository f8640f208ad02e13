# kova's program cases, in the order they were written (the second of two files): included by
# tests/CMakeLists.txt, so paths are the tests folder's.
# A console "ui" line goes through the UI system to the engine UI system's event map as well:
# "QuitGame", which the UI packages' wiring sends, asks the application to quit outside a race.
add_test(NAME KovaUi.ConsoleQuitGameReachesTheUiSystem
  COMMAND sh -c "mkdir -p \"$1\" && printf 'ui QuitGame\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console --frames 600 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_quit ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaUi.ConsoleQuitGameReachesTheUiSystem PROPERTIES
  PASS_REGULAR_EXPRESSION "UI event QuitGame.*UiSystem: quit requested"
  FAIL_REGULAR_EXPRESSION "Ran 600 frames"
  TIMEOUT 60)
# The sample karts carry their presentation: each controller takes its rig's hubs and links its
# driver, and --log follows kart 0's requests to its kart network (which takes the gear-up) and
# its driver. On the fixed step the green light, and the gear-up with it, comes at the same frame
# however fast the machine draws.
add_test(NAME KovaKarts.KartZerosPresentationRequestsGoToTheLog
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --gl null --gfx null --documents \"$1\" --log --fps 0 --fixed-step --frames 800 --laps 1 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_presentation ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.KartZerosPresentationRequestsGoToTheLog PROPERTIES
  PASS_REGULAR_EXPRESSION "Kart 0: 4 of 4 wheel hubs from the rig's pose.*Kart 3: 4 of 4 wheel hubs from the rig's pose.*Kart 0: request \"gearup\" \\(1\\) to the kart network\n[^\n]*Kart 0: request \"gearup\" \\(1\\) to the driver"
  FAIL_REGULAR_EXPRESSION "KartSkinTest [^\n]*: no \"DriverBody\""
  TIMEOUT 60)
# Kart 0, alone on the grid and driven off the road by the recorded touches (onto the grass beside the first straight,
# about a second after the green light, well within 600 frames), asks its controller for the off-road gesture,
# which plays on its driver: the driver's network goes into its happy gestures.
add_test(NAME KovaKarts.KartZeroGesturesWhenItLeavesTheRoad
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --gfx null --gl null --fixed-step --frames 1100 --laps 1 --karts 1 --touch-replay \"$2/tests/program/kart_drive.txt\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_gesture ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.KartZeroGesturesWhenItLeavesTheRoad PROPERTIES
  PASS_REGULAR_EXPRESSION "Kart 0: gesture \"goOffroad\" asked \\(side 0\\)\n[^\n]*Kart 0: gesture \"goOffroad\" plays \\(side 0\\)\n[^\n]*Kart 0: request \"ges_start\" \\(1\\) to the driver.*morpheme [^:]+: state \"Network\\|GesturesHappy\""
  TIMEOUT 120)
# The recorded drive goes round: on the fixed step kart 0, alone on the grid (the drive was recorded
# without the computer drivers' jostles), finishes the one-lap race (its time counted from the
# green light, as the results count it: the 3.52 s of the start lights are no part of the lap) at
# the same time every run (the null devices draw
# nothing, so the race runs as fast as it can).
add_test(NAME KovaKarts.TheRecordedDriveFinishesALapWithKartZero
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --laps 1 --karts 1 --touch-replay \"$2/tests/program/kart_drive.txt\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_drive_lap ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheRecordedDriveFinishesALapWithKartZero PROPERTIES
  PASS_REGULAR_EXPRESSION "RaceManagerSystem: kart 0 lap 1 done at ([0-9.]+) s, position 1\n[^\n]*RaceManagerSystem: kart 0 finished in [0-9.]+ s, place 1"
  TIMEOUT 120)
# The racing kart's template names its points: a ribbon hung on kart 0's exhaust (found ignoring
# case) stays 1.14 m from the kart's origin (0.3 up, 1.1 back) while the kart drives.
add_test(NAME KovaKarts.ARibbonOnKartZerosExhaustFollowsTheKart
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ribbon_follows
    "wait:Quick race: green light" "frames:90" "send:kartribatt 0 boost_trail EXHAUST" "frames:60" "send:kartribdet 0" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --gfx null --gl null --fixed-step --console --laps 1 --touch-replay ${PROJECT_SOURCE_DIR}/tests/program/kart_drive.txt)
set_tests_properties(KovaKarts.ARibbonOnKartZerosExhaustFollowsTheKart PROPERTIES
  PASS_REGULAR_EXPRESSION "kartribatt: ribbon boost_trail on kart 0 at exhaust\n.*kart 0 \\([1-9][0-9]*\\.[0-9] m/s\\) carries a ribbon 1\\.14 m from its origin.*kartribdet: 1 ribbons off kart 0"
  FAIL_REGULAR_EXPRESSION "has no point|carries a ribbon ([02-9]|1\\.([02-9]|1[0-35-9]))"
  TIMEOUT 120)
# Viewport 0's camera chases kart 0: the camera the program's race places (5.9 m behind and above the
# kart) is where the renderer's camera0 stands a frame or two after, and it moves with the kart.
add_test(NAME KovaKarts.TheRenderCameraChasesKartZero
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_chase_camera.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_chase_camera ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheRenderCameraChasesKartZero PROPERTIES
  PASS_REGULAR_EXPRESSION "pvs: camera0 at \\([^)]*\\) in cell[^\n]*\nCAMERA_FOLLOWS"
  TIMEOUT 600)
# Once the camera chases kart 0, the boost trail hung on its exhaust lies in the lower half of the
# dumped frames: before "kartribatt" only the driver's white helmet (about a thousand pixels),
# after it the trail's five thousands and more (the recorded drive starts at the green light, so
# the trail is young when the run ends). On the fixed step: on the clock a loaded machine's
# long frames make the recorded drive skid, and the trail stays short. The run ends with the
# ribbon still hung on the kart: the kart's going takes the ribbon's object with it, and the
# program still ends whole.
add_test(NAME KovaKarts.KartZerosRibbonShowsInTheDumpedFrames
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:30' 'send:kartribatt 0 boost_trail EXHAUST' 'wait:RibbonsModule: first ribbon drawn' 'frames:40' 'send:exit' -- --resources \"$2\" --fps 30 --fixed-step --console --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" --screen 320x240 --dump-frames \"$3\" --dump-every 10 --draw-dumped-only >/dev/null; for f in \"$3\"/*.png; do \"$4\" \"$f\" --as 1024x768; done | awk '/white pixels/ { print; if ($3 < 3000) low = 1; else if (low && $3 >= 5000) shown = 1 } END { if (shown) print \"RIBBON_SHOWS\" }'; grep -h 'Ran [0-9]* frames' \"$1/console_log.txt\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ribbon_frames ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_ribbon_frames/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.KartZerosRibbonShowsInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "RIBBON_SHOWS\n[^\n]*Ran [0-9]+ frames"
  TIMEOUT 600)
# Without "vram_budgets.xml" the renderer runs with no budgets and no error; a malformed one
# answers the XML reader's code and the renderer goes on; with a "Buffers" budget of 16 bytes the
# sample's vertex and index buffers pass it as they load (counted in its "Others"; the load is
# asynchronous: seen within the first few frames at rest, 900 leave room on a busy machine).
add_test(NAME KovaRender.MissingOrMalformedVramBudgetsAreNoFailure
  COMMAND sh -c "rm -rf \"$1\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" \"$1/res\" && cp -r \"$2/data\" \"$1/res/data\" && rm \"$1/res/data/vram_budgets.xml\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --log --fps 0 --frames 3 --gl null --gfx null --sound null 2>&1 && printf '<vram_budgets><g name=\"A\"' > \"$1/res/data/vram_budgets.xml\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --log --fps 0 --frames 3 --gl null --gfx null --sound null 2>&1 && printf '<vram_budgets><g name=\"Buffers\" budget=\"16\"/></vram_budgets>' > \"$1/res/data/vram_budgets.xml\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --log --fps 0 --frames 900 --gl null --gfx null --sound null 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_vram_budgets ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaRender.MissingOrMalformedVramBudgetsAreNoFailure PROPERTIES
  PASS_REGULAR_EXPRESSION "vram_budgets.xml not read.*RendererModule: 0 VRAM budgets.*RendererModule: vram_budgets.xml not loaded \\(code [0-9]+\\).*section queues.*RendererModule: 1 VRAM budgets.*VRAM budget \"Buffers\" passed: [0-9]+ of 16 bytes"
  TIMEOUT 120)
# The renderer's read-outs over the race: "dv" turns the VRAM graph and bars, the particle pages
# (with the wireframe) and the PVS page on, and again off. The bars' background (102, 0, 0) is
# nowhere in the race's frames: the dumped frames show it while the pages are on, then no more.
add_test(NAME KovaRender.DebugPagesShowOverTheRaceAndGoAgain
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:10' 'send:dv toggleVram\\ndv togglePFX\\ndv pfxWireframe\\ndv togglePVSInfo' 'frames:30' 'send:dv toggleVram\\ndv togglePFX\\ndv pfxWireframe\\ndv togglePVSInfo' 'frames:30' 'send:exit' -- --resources \"$2\" --log --log-frames --fps 30 --fixed-step --console --laps 1 --screen 320x240 --dump-frames \"$3\" --dump-every 10 --draw-dumped-only 2>&1; for f in \"$3\"/*.png; do \"$4\" \"$f\" --as 1024x768 --near 102,0,0,8; done | awk '{ if ($1 >= 10000) shown = 1; else if (shown && $1 == 0) gone = 1 } END { if (gone) print \"PAGES_SHOWN_AND_GONE\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_debug_pages ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_debug_pages/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaRender.DebugPagesShowOverTheRaceAndGoAgain PROPERTIES
  PASS_REGULAR_EXPRESSION "VRAM page on.*particle pages on.*PVS page on.*VRAM page off.*particle pages off.*PVS page off.*PAGES_SHOWN_AND_GONE"
  TIMEOUT 600)
# The karts cast shadows through the cascade the stand-in scene settings ask for: in the race's
# frames before the start lights the road around kart 0 holds the shadow's colour (the road's at
# 0.65), and in the same frames of a run where "dv toggleShadow" turned the shadows off it holds none
# (tests/program/kova_shadow_frames.sh; measured: 5,500 pixels in the band's middle with shadows, 61 without).
add_test(NAME KovaRender.KartsCastShadowsUntilToggleShadowTurnsThemOff
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_shadow_frames.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_shadows ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaRender.KartsCastShadowsUntilToggleShadowTurnsThemOff PROPERTIES
  PASS_REGULAR_EXPRESSION "SHADOWS_SHOWN_AND_GONE"
  TIMEOUT 600)
# The sample scene settings' pre-filtered linear cascade and screen-space mask are drawn in the
# race's frames: "listrt" lists the pre-filter's blur after the linear map, then the depth pass of
# the shadow set-up and the mask drawn from it, and the main scene, whose materials read the mask,
# after them; no shadow pass reports a missing shader, target or device refusal, and "viewrt 5 0"
# puts the mask on the screen: white where lit, with the karts' shadows black, their edges soft
# (measured at 640x480: about 190000 white and 300 pixels within 40 of black below the horizon; a
# race frame has no such white).
add_test(NAME KovaRender.ThePreFilterAndTheShadowMaskRunInTheRaceFrames
  COMMAND sh -c "rm -rf \"$1\" \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:10' 'send:listrt' 'frames:3' 'send:viewrtmode 2\\nviewrt 5 0' 'frames:12' 'send:exit' -- --resources \"$2\" --log --log-frames --fps 30 --fixed-step --console --laps 1 --screen 320x240 --dump-frames \"$3\" --dump-every 10 --draw-dumped-only 2>&1; last=$(ls \"$3\"/*.png | tail -1); white=$(\"$4\" \"$last\" --as 640x480 --near 255,255,255,4 0,150,639,479 | cut -d' ' -f1); black=$(\"$4\" \"$last\" --as 640x480 --near 0,0,0,40 0,150,639,479 | cut -d' ' -f1); echo \"mask frame: $white white, $black black\"; if [ \"$white\" -ge 100000 ] && [ \"$black\" -ge 100 ]; then echo MASK_SHOWN; fi"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_shadow_passes ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_shadow_passes_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaRender.ThePreFilterAndTheShadowMaskRunInTheRaceFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "Scene:\"shadowCascade1\"[^\n]*\n[^\n]*Scene:\"shadowPreFilter\"[^\n]*\n[^\n]*-  d ; Scene:\"shadowSetup\"[^\n]*\n[^\n]*\\[05\\][^\n]*Scene:\"shadowMask\"[^\n]*\n[^\n]*Scene:\"MAIN_SCENE\".*MASK_SHOWN"
  FAIL_REGULAR_EXPRESSION "shadows: (the mask has|a quad pass|a full-screen pass|the device refused|no shader)"
  TIMEOUT 600)
# The kart effects draw through the particle stages in the race's main scene: the recorded drive's
# boost leaves flame-coloured particles behind kart 0. Without them only the driver's plume has
# that colour (under two hundred pixels); with them some frame shows five hundred and more.
add_test(NAME KovaKarts.KartEffectsDrawTheirParticlesInTheRace
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --fps 0 --fixed-step --frames 1110 --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" --screen 320x240 --dump-frames \"$3\" --dump-every 10 --draw-dumped-only >/dev/null 2>&1; for f in \"$3\"/*.png; do \"$4\" \"$f\" --as 1024x768 --near 255,140,25,30; done | awk '{ if ($1 > most) most = $1 } END { printf \"flame-coloured pixels: at most %d\\n\", most; if (most >= 500) print \"PARTICLES_DRAWN\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_particle_documents ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_particle_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.KartEffectsDrawTheirParticlesInTheRace PROPERTIES
  PASS_REGULAR_EXPRESSION "PARTICLES_DRAWN"
  TIMEOUT 600)
# The battery's charge plays the rear wheels' drift effect in the race (the grid's slipstream
# charges it before the green light), and the recorded drive's first boost follows.
# (The first boost comes a few frames after the green light, which comes after the front end's
# font and the track have loaded: the run waits on the log for it.)
add_test(NAME KovaKarts.KartDriftAndBoostEffectsPlayInTheRace
  COMMAND sh -c "rm -rf \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:60' -- --resources \"$2\" --fps 0 --gfx null --gl null --fixed-step --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" --log --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_drift_effects ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.KartDriftAndBoostEffectsPlayInTheRace PROPERTIES
  PASS_REGULAR_EXPRESSION "particles: effect 'slide_charging' built from its pack.*particles: effect 'boost_medium' built from its pack"
  TIMEOUT 200)
# Kart 0 drawn behind the chase camera with the kart network's pose: its body and its seated
# driver (the suit of the driver's own object, seated on the kart's body bone, and the helmet's
# object) in at least 12 of 16 consecutive frames, and its wheels' marked sectors turning into and out of view from one
# frame to the next (under a quarter of the most in some frames, hundreds of pixels in others).
# The recorded drive counts from the green light, so the frames looked at count from the
# program frame the lights turned green on (from the log). On the fixed frame step those frames
# are the same game times whatever the load. At 320x240 loading takes more of the cheaper frames:
# 520 leave room after the green light.
add_test(NAME KovaKarts.KartZerosWheelsTurnAndItsDriverSitsInTheDumpedFrames
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$3\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --fps 0 --frames 1020 --laps 1 --karts 1 --touch-replay \"$2/tests/program/kart_drive.txt\" --screen 320x240 --dump-frames \"$3\" --dump-every 1 --log --log-frames >\"$1/log.txt\" 2>&1; s=$(awk '/\\[INPUT\\] frame [0-9]+:/ { f = $3 + 0 } /Quick race: green light/ { print f; exit }' \"$1/log.txt\"); for n in $(seq $((s + 70)) $((s + 85))); do f=\"$3/frame_$(printf %06d $n).png\"; echo $(\"$4\" \"$f\" --as 1024x768 --near 217,25,25,40) $(\"$4\" \"$f\" --as 1024x768 --near 25,64,217,40) $(\"$4\" \"$f\" --as 1024x768 --near 242,242,242,30) $(\"$4\" \"$f\" --as 1024x768 --near 242,217,25,40); done | awk '{ body = $1; suit = $9; helmet = $17; mark = $25; if (body < 500 || suit < 300 || helmet < 300) next; ++drawn; if (drawn == 1 || mark < least) least = mark; if (mark > most) most = mark } END { printf \"marks from %d to %d pixels\\n\", least, most; if (most >= 200 && 4 * least < most) print \"MARKS_TURN\"; if (drawn >= 12) print \"KART_AND_DRIVER_DRAWN\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_wheels ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_wheels/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.KartZerosWheelsTurnAndItsDriverSitsInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "marks from [0-9]+ to [0-9]+ pixels\nMARKS_TURN\nKART_AND_DRIVER_DRAWN"
  TIMEOUT 600)
# Kart 0's front wheels steer in the dumped frames: each wheel has a cap on its outer side, the
# front left one purple, the front right one teal, the rear ones pink. Seen from the chase camera
# behind the kart the caps are edge-on and hidden; steering hard left (steer_drive.txt, frames
# 80-87) turns the front right cap toward the camera, hard right (96-103) the front left one,
# while the rear caps stay hidden (so it is the wheels turning, not the kart). The helmet's
# attachment, an object of its own, rides on the helmet (its orange plume in nearly every
# frame). On the fixed frame step the frames are the same game times whatever the load; only
# the box round kart 0 counts. The drive's frames count from the green light, as do the windows.
# The caps are small: at 320x240 their edges bleed into the hidden ones' counts; 512x384 keeps
# them apart. Cheaper frames let loading take more of them: 520 leave room after the green light.
add_test(NAME KovaKarts.KartZerosFrontWheelsSteerInTheDumpedFrames
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$3\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --fps 0 --frames 1020 --laps 1 --karts 1 --touch-replay \"$2/tests/program/steer_drive.txt\" --screen 512x384 --dump-frames \"$3\" --dump-every 1 --log --log-frames >\"$1/log.txt\" 2>&1; s=$(awk '/\\[INPUT\\] frame [0-9]+:/ { f = $3 + 0 } /Quick race: green light/ { print f; exit }' \"$1/log.txt\"); for n in $(seq $((s + 70)) $((s + 111))); do f=\"$3/frame_$(printf %06d $n).png\"; echo $((n - s)) $(\"$4\" \"$f\" --as 1024x768 --near 115,25,140,30 300,300,720,700) $(\"$4\" \"$f\" --as 1024x768 --near 13,89,89,25 300,300,720,700) $(\"$4\" \"$f\" --as 1024x768 --near 242,153,191,30 300,300,720,700) $(\"$4\" \"$f\" --as 1024x768 --near 255,115,0,40 300,300,720,700); done | awk '{ w = $1 < 80 ? 0 : $1 < 96 ? 1 : 2; if ($2 > left[w]) left[w] = $2; if ($10 > right[w]) right[w] = $10; if ($18 > rear) rear = $18; if ($26 >= 20) ++plume; ++n } END { for (w = 0; w < 3; ++w) printf \"window %d: front left cap %d, front right cap %d\\n\", w, left[w], right[w]; printf \"rear caps %d, the helmet plume in %d frames\\n\", rear, plume; if (n == 42 && left[0] < 5 && right[0] < 5 && right[1] >= 20 && left[1] < 5 && left[2] >= 20 && right[2] < 5 && rear < 5) print \"FRONT_WHEELS_STEER\"; if (plume >= 36) print \"HELMET_ATTACHMENT_CARRIED\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_steer ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_steer/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.KartZerosFrontWheelsSteerInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "FRONT_WHEELS_STEER\nHELMET_ATTACHMENT_CARRIED"
  TIMEOUT 600)
# Every kart's effects controller plays on the kart system's pool: kart 0's boosts take slots (on the
# fixed step, which the recorded drive is keyed to: on the wall clock a loaded machine sends it wide), and
# the run ends cleanly although the world destroys the effect objects before the karts let go.
add_test(NAME KovaKarts.TheEffectsControllersPlayOnTheKartPool
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log-frames --fps 0 --gfx null --gl null --fixed-step --frames 1010 --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" 2>&1 && echo EXIT_OK"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_vfx_pool ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheEffectsControllersPlayOnTheKartPool PROPERTIES
  PASS_REGULAR_EXPRESSION "KartParticleEffects: [1-9][0-9]* of 48 slots in use.*Ran 1010 frames.*EXIT_OK"
  FAIL_REGULAR_EXPRESSION "ribbon  has no point"
  TIMEOUT 90)
# With the sample's "skidmarks" table kart 0 lays dark strips under its rear wheels and casts its
# shadow blob; the main pass draws both, and the dumped frames show them below the camera, the
# road darkened where they lie. Drawn at 1024x768: the run is on the clock for a fixed number of
# frames, and cheaper frames leave it too little game time for the first skid mark.
add_test(NAME KovaKarts.SkidMarksAndTheBlobShowInTheDumpedFrames
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 920 --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" --dump-frames \"$3\" --dump-every 20 --draw-dumped-only 2>&1 | grep SkidMarksPass; for f in \"$3\"/*.png; do \"$4\" \"$f\" --near 41,41,45,20; done"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_skid_frames ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_skid_frames/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.SkidMarksAndTheBlobShowInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "SkidMarksPass: first blob drawn.*SkidMarksPass: first skid mark drawn.*\n[1-9][0-9][0-9][0-9]+ pixels within 20 of \\(41, 41, 45\\)"
  TIMEOUT 600)
# The program's race enables the environment: with "dbtr" each frame logs view 0's radial blur, which
# grows from the standing kart's value as kart 0 picks up speed (the environment's value, so
# nothing need be drawn).
add_test(NAME KovaKarts.TheRadialBlurGrowsWithKartZerosSpeed
  COMMAND sh -c "sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'send:dbtr' 'wait:Quick race: green light' 'frames:120' 'send:exit' -- --resources \"$2\" --log --gl null --gfx null --fps 0 --fixed-step --console --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" | grep 'environment: radial blur' | awk '{ if (NR == 1) first = $5; if ($5 > most) most = $5 } END { printf \"radial blur from %.2f to %.2f\\n\", first, most; if (most > first + 0.05) print \"BLUR_GROWS\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_radial_blur ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheRadialBlurGrowsWithKartZerosSpeed PROPERTIES
  PASS_REGULAR_EXPRESSION "radial blur from 0\\.6[0-2] to 0\\.[6-9][0-9]\nBLUR_GROWS"
  TIMEOUT 90)
# The dumped frames show it: on the fixed 1/60 s step (the same frames whatever the load) the
# boundaries crossing the frame's side strips are sharper while kart 0 pulls away (race frames 12
# and 32) than once it is fast (race frames 172 to 202, past the pick-ups, whose pads and buttons
# cross the side strips up close around frame 150), when the blur mixes in more and spreads
# wider. The frames count from the green light, found in the log, since loading decides when the
# race starts. Earlier, with the blur held at the standing kart's values, the track's own change
# between such frames took about 11% off; the growing blur takes the rest.
add_test(NAME KovaKarts.TheDumpedFramesEdgesBlurAsKartZeroSpeedsUp
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$3\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --fps 0 --frames 1000 --laps 1 --karts 1 --touch-replay \"$2/tests/program/kart_drive.txt\" --dump-frames \"$3\" --dump-every 1 --log --log-frames >\"$1/log.txt\" 2>&1; s=$(awk '/\\[INPUT\\] frame [0-9]+:/ { f = $3 + 0 } /Quick race: green light/ { print f; exit }' \"$1/log.txt\"); for n in 12 32 172 182 192 202; do \"$4\" \"$3/frame_$(printf %06d $((s + n))).png\" --edge-sharpness; done | awk '{ v[NR] = $4 } END { early = (v[1] + v[2]) / 2; late = (v[3] + v[4] + v[5] + v[6]) / 4; printf \"edge sharpness %.3f slow, %.3f fast\\n\", early, late; if (NR == 6 && late > 0.1 && late < 0.8 * early) print \"EDGES_BLUR\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_radial_blur_frames ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_radial_blur_frames/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.TheDumpedFramesEdgesBlurAsKartZeroSpeedsUp PROPERTIES
  PASS_REGULAR_EXPRESSION "edge sharpness 0\\.[0-9]+ slow, 0\\.[0-9]+ fast\nEDGES_BLUR"
  TIMEOUT 600)
# On the fixed step the program's race is the same race run to run and whatever the threads: three
# laps of the recorded drive, twice with the defaults (the update task on the main thread) and once
# with every worker set on one worker (tests/program/one_worker_map.xml) and the update task on its
# own thread, give byte-identical kart logs; neither map is refused.
add_test(NAME KovaKarts.TheSameRaceTwiceAndOnOneWorkerWritesTheSameKartLog
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_same_race.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_same_race ${PROJECT_SOURCE_DIR} 3)
set_tests_properties(KovaKarts.TheSameRaceTwiceAndOnOneWorkerWritesTheSameKartLog PROPERTIES
  PASS_REGULAR_EXPRESSION "first exit 0\n(first result[^\n]*\n)+second exit 0\n(second result[^\n]*\n)+single exit 0\n(single result[^\n]*\n)+first and second: SAME_KART_LOG[^\n]*\nfirst and single: SAME_KART_LOG"
  FAIL_REGULAR_EXPRESSION "worker map has faults|refused"
  TIMEOUT 900)
# Where nothing draws, nothing is presented, yet the race is the same: 12 karts over one lap on
# the null devices (the renderer says it skips its scenes) and on the GLES device (every frame's
# scenes and UI walked, every 500th rasterised) write byte-identical kart logs.
add_test(NAME KovaKarts.ANullDeviceRaceAndADrawnRaceWriteTheSameKartLog
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_null_drawn_race.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_null_drawn_race ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ANullDeviceRaceAndADrawnRaceWriteTheSameKartLog PROPERTIES
  PASS_REGULAR_EXPRESSION "null exit 0\nnull: [^\n]*scenes are not drawn\n(null result[^\n]*\n)+drawn exit 0\n(drawn result[^\n]*\n)+drawn frames: [1-9][0-9]*\nnull and drawn: SAME_KART_LOG"
  TIMEOUT 900)
# A fresh profile's first career race launched through the boot and loading pages, twice at once
# on the fixed step with the recorded taps (tests/program/kova_same_first_race.sh): however many
# frames each load took, the kart logs agree from the grid to past the green light.
add_test(NAME KovaKarts.TheFirstCareerRaceTwiceWritesTheSameKartLog
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_same_first_race.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_same_first_race ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheFirstCareerRaceTwiceWritesTheSameKartLog PROPERTIES
  PASS_REGULAR_EXPRESSION "first exit 0\n[^\n]*\nsecond exit 0\n[^\n]*\nSAME_FIRST_RACE"
  TIMEOUT 600)
# Over the crest, drawn (tests/program/kova_crest_frames.sh): kart 0 alone goes over the plateau
# and drops off its far edge; the chase camera never goes into the hill or the kart, so no race
# frame is filled by one colour. About 1,600 drawn frames, a minute or two of CPU.
add_test(NAME KovaKarts.TheChaseCameraStaysOutOfTheHillOverTheCrest
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_crest_frames.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_crest_frames ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.TheChaseCameraStaysOutOfTheHillOverTheCrest PROPERTIES
  PASS_REGULAR_EXPRESSION "kart 0 down off the crest at 2[0-9]\\.[0-9]+ s\n[0-9]+ race frames, one colour covers at most [0-9.]+%; [0-2] in a trap bubble's glow passed over\nNO_FRAME_OF_ONE_COLOUR"
  TIMEOUT 600)
# Karts in their liveries' paints (tests/program/kova_kart_liveries.sh): over the program's race's
# start kart 1, in the second livery's cyan, draws level with kart 0 in the first livery's red, and
# frames show both. 500 drawn frames.
add_test(NAME KovaKarts.EachKartWearsItsLiveryPaint
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_kart_liveries.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_liveries ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.EachKartWearsItsLiveryPaint PROPERTIES
  PASS_REGULAR_EXPRESSION "[0-9]+ frames show kart 0 red, [0-9]+ kart 1 cyan, [0-9]+ both\nTWO_KART_COLOURS"
  TIMEOUT 300)
# Eight computer drivers over three laps, three seeds at once (tests/program/kova_ai_race.sh): no
# kart stands over a second mid-race without a cause its log shows, none moves further in a frame
# than its speed allows unless the log says it was put there (reset, driver reset, teleport).
add_test(NAME KovaKarts.ComputerDriversNeverFreezeOrJump
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_ai_race.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_ai_race ${PROJECT_SOURCE_DIR} 3 1 2 3)
set_tests_properties(KovaKarts.ComputerDriversNeverFreezeOrJump PROPERTIES
  PASS_REGULAR_EXPRESSION "seed 1: exit 0, 0 stands, 0 jumps\nseed 1: results 9\nseed 2: exit 0, 0 stands, 0 jumps\nseed 2: results 9\nseed 3: exit 0, 0 stands, 0 jumps\nseed 3: results 9\n$"
  TIMEOUT 900)
# The prize reels after a race (tests/program/kova_reels.sh): the spin earned by the third race's
# goal is kept when nobody plays the reels; in the fourth race a player's taps move the results
# on and take the free reel, which stops on the first spin's perk; the perk is granted and the
# profile saved, and the results end. Each of the four races boots through the front end first.
add_test(NAME KovaReels.ASpinKeptIsSpentOnTheFreeReelByATap
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_reels.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_reels ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaReels.ASpinKeptIsSpentOnTheFreeReelByATap PROPERTIES
  PASS_REGULAR_EXPRESSION "op_results_reels: 1 spins \\(1 new\\)\n[^\n]*op_results_reels: nobody to choose \\(the game plays itself\\), 1 spins kept\n.*op_results_reels: 1 spins \\(0 new\\)\n.*op_results_reels: spin of reel 0 toward perk 1001, 0 spins left\n.*op_results_reels: reel 0 taken by a tap on its panel\n.*Save: saving started\n.*op_results_reels: perk 1001 granted, 0 spins kept, save requested\n.*Quick race: the race flow is idle"
  TIMEOUT 600)
# From the main menu through an event's card and the play-assist page into the race by touch
# (tests/program/kova_event_card.sh): after two self-played races the boot leads to the main menu,
# where the replayed taps start; they go through cup select to event select, where a pin's tap
# clears the championships hint, the boss-ready pop-up is answered by its button, the pin's next
# tap opens the card and its race button launches the event onto the play-assist page. There a
# tap clears the first-assist hint, the daily spinner's first spin pays its Stars and Gems, the
# first list entry fills a slot, and the race button pays for it and launches the race through
# the loading page. The frames show the single-player button, the classic cup's tile, the card
# (event_info), then the slots with the card gone, then a filled slot; OCR reads the card's
# country, cup select's title, the boss-ready pop-up's title and button, and none of the card's texts once it has left.
add_test(NAME KovaFrontEnd.TapsLeadFromTheMainMenuToAnEventsCardAndThePlayAssistPage
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_event_card.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_event_card ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TapsLeadFromTheMainMenuToAnEventsCardAndThePlayAssistPage PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 7 \\(mp_fe_main_menu\\) over mp_boot[^\n]*\n[^\n]*the touch replay starts\n[^\n]*Menu: page 9 \\(mp_cup_select\\) over mp_fe_main_menu[^\n]*\n[^\n]*Menu: page 10 \\(mp_fe_event_select\\) over mp_cup_select[^\n]*\n[^\n]*MessageID\\^lng_boss_ready\\^\n[^\n]*Menu: page 12 \\(mp_fe_buy_modifiers\\) over mp_fe_event_select[^\n]*\n[^\n]*MONE_CoinsGained Quantity\\^250[^\n]*CoinSpinner[^\n]*\n[^\n]*MONE_GemsAwarded [^\n]*AmountOfGemsReceived\\^20[^\n]*\n[^\n]*PlayAssistTable: 100 Stars paid for the equipped assists\n[^\n]*mp_fe_buy_modifiers: the race starts with Racing Line \\(100 Stars\\)\n[^\n]*Menu: page 3 \\(mp_loading\\) over mp_fe_buy_modifiers[^\n]*\n[^\n]*Menu: page 4 \\(mp_game\\) over mp_loading.*\nMAIN_MENU_BUTTON_DRAWN\nCUP_TILES_DRAWN\nEVENT_CARD_DRAWN\nPLAY_ASSIST_SLOTS_DRAWN\nEVENT_CARD_GONE\nPLAY_ASSIST_SLOT_FILLED\nEVENT_CARD_COUNTRY_READ\nCUP_SELECT_TITLE_READ\nPOPUP_BUTTON_READ\nCARD_TEXTS_LEAVE_WITH_IT\n"
  FAIL_REGULAR_EXPRESSION "CARD_TOO_EARLY|exit [1-9]"
  TIMEOUT 600)
# What a German player reads (tests/program/kova_german_texts.sh): a played profile whose user
# defaults ask for German is walked by the event-card taps to the card, a frame in 120 read with
# OCR: the boot page's legal line, the main menu's buttons, cup select's tiles, the boss-ready
# pop-up and the card's country in German, and neither a language key nor those pages' English
# labels on any frame; the boot page's subtitle is as wide as its German words ("Randsteine
# werden gestrichen", from the language table).
add_test(NAME KovaFrontEnd.AGermanPlayerReadsThePagesAndPopUpInGerman
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_german_texts.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_german_texts ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.AGermanPlayerReadsThePagesAndPopUpInGerman PROPERTIES
  PASS_REGULAR_EXPRESSION "LocaleModule: loaded localisation/language_ger.lng\nLEGAL_IN_GERMAN\nMENU_IN_GERMAN\nCUPS_IN_GERMAN\nPOPUP_IN_GERMAN\nCARD_IN_GERMAN\nSUBTITLE_IN_GERMAN\n"
  FAIL_REGULAR_EXPRESSION "no text for|KEY_SHOWN|ENGLISH at|exit [1-9]|no tesseract"
  TIMEOUT 600)
# The out-of-energy pop-up as a player reads it (tests/program/kova_energy_popup.sh): ten
# self-played races make the driver tutorial due, which spends the driver's energy and shows the
# currency bar's energy; the replayed taps go through cup select to event select and tap it. OCR
# reads the pop-up's title, countdown and answers on its first frame, and no language key; the
# frame shows the icons over its ways on.
add_test(NAME KovaFrontEnd.TheEnergyBarOpensTheOutOfEnergyPopUpWithItsTextsAndAnswers
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_energy_popup.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_energy_popup ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheEnergyBarOpensTheOutOfEnergyPopUpWithItsTextsAndAnswers PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 10 \\(mp_fe_event_select\\) over mp_cup_select[^\n]*\n[^\n]*UiPopupRequester: no price for an energy refill[^\n]*\nREAD Out of Energy\nREAD Next session in\nREAD Practise\nREAD Change Driver\nREAD Wait\nOPTION_ICONS\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|NO_POPUP_FRAME|no frame read|no tesseract|exit [1-9]"
  TIMEOUT 600)
# The VIP details pop-up as a player reads it (tests/program/kova_vip_popup.sh): after two
# self-played races and the event-card walk once, the replayed taps go back to the play-assist page
# and tap the daily spinner's frame. OCR reads the pop-up's perks, how to join and its answers on
# its first frame, and no language key.
add_test(NAME KovaFrontEnd.TheSpinnersFrameOpensTheVipDetailsWithTheirTextsAndAnswers
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_vip_popup.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_vip_popup ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheSpinnersFrameOpensTheVipDetailsWithTheirTextsAndAnswers PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 12 \\(mp_fe_buy_modifiers\\) over mp_fe_event_select[^\n]*\n[^\n]*UiInput: slot 0 tap at \\(0\\.790, 0\\.210\\)[^\n]*\nREAD VIP Spins\nREAD VIP XP\nREAD VIP Trophy\nREAD How to join\nREAD No thanks\nREAD Join VIP\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|NO_POPUP_FRAME|no frame read|no tesseract|did not reach|exit [1-9]"
  TIMEOUT 600)
# The skip-level pop-up as a player reads it (tests/program/kova_skip_level_popup.sh): after two
# self-played races the replayed taps reach event select, clear its first hint and the boss-ready
# pop-up, and tap the currency bar's level panel. OCR reads the pop-up's title, the current level,
# its badges of the level in hand and the next (level 3 and its 60 cc) and the cancel answer on
# its first frame, and no language key.
add_test(NAME KovaFrontEnd.TheLevelPanelOpensTheSkipLevelPopUpWithItsTextsAndAnswers
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_skip_level_popup.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_skip_level_popup ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheLevelPanelOpensTheSkipLevelPopUpWithItsTextsAndAnswers PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 10 \\(mp_fe_event_select\\) over mp_cup_select[^\n]*\n[^\n]*UiInput: slot 0 tap at \\(0\\.916, 0\\.256\\)[^\n]*\nREAD Skip Level\nREAD Current level\nREAD Level 2\nREAD Level 3\nREAD 60 cc\nREAD Cancel\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|NO_POPUP_FRAME|no frame read|no tesseract|exit [1-9]"
  TIMEOUT 600)
# The retry pop-up as a player reads it (tests/program/kova_retry_popup.sh): after two self-played
# races the save is edited as later progress leaves it (a second driver won, the controls chosen);
# the replayed taps enter the next event, an elimination, where the standing kart is out in the
# first round, and go past the results' reels. OCR reads the offer's title and its answers on its
# first frame, and no language key.
add_test(NAME KovaFrontEnd.ALostEventOffersARetryWithItsTextsAndAnswers
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_retry_popup.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_retry_popup ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe> $<TARGET_FILE:kt_save_text>)
set_tests_properties(KovaFrontEnd.ALostEventOffersARetryWithItsTextsAndAnswers PROPERTIES
  PASS_REGULAR_EXPRESSION "Save: loading finished \\(success 1[^\n]*\n[^\n]*UiFlowManager: launch kind 1: track \"Canyon Run\", mode \"Elimination\"[^\n]*\n[^\n]*Elimination: kart 0 out in round 1[^\n]*\n[^\n]*Race result: cup 0 event 1, stars 0[^\n]*\n[^\n]*UiResultsSequencer: MONE_DailyChallengeDay0\nREAD try for\nREAD Quit\nREAD Retry\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|NO_POPUP_FRAME|no frame read|no tesseract|not where they were|exit [1-9]"
  TIMEOUT 600)
# From the main menu into the driver pages by touch (tests/program/kova_driver_pages.sh): after two
# self-played races and a first visit of event select, the replayed taps go through cup select to
# event select, whose help row's driver tab opens the summary of the driver in use; the driver
# panel's main button opens driver select.
add_test(NAME KovaFrontEnd.TapsLeadThroughTheDriverSummaryToDriverSelect
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_driver_pages.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_driver_pages ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaFrontEnd.TapsLeadThroughTheDriverSummaryToDriverSelect PROPERTIES
  PASS_REGULAR_EXPRESSION "the touch replay starts\n[^\n]*Menu: page 9 \\(mp_cup_select\\)[^\n]*\n[^\n]*Menu: page 10 \\(mp_fe_event_select\\)[^\n]*\n[^\n]*Menu: page 15 \\(mp_fe_driver_summary\\) over mp_fe_event_select[^\n]*\n[^\n]*Menu: page 14 \\(mp_fe_driver_select\\) over mp_fe_driver_summary"
  FAIL_REGULAR_EXPRESSION "(race|visit|walk) exit [1-9]"
  TIMEOUT 600)
# From the main menu into settings and credits by touch (tests/program/kova_settings_credits.sh):
# after two self-played races the boot leads to the main menu, where the replayed taps open
# settings, turn the music off, go back and open the credits, which scroll out and return to the
# main menu by themselves. The frames show the settings panel with its music button green (on),
# then red (off), then the credits' lines climbing from the lower half of their window to the
# upper one, and then gone; OCR reads the settings panel's title and its buttons' labels, and the
# credits' lines on the first frame that shows them high.
add_test(NAME KovaFrontEnd.TapsOpenSettingsTurnTheMusicOffAndTheCreditsScrollOutBackToTheMainMenu
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_settings_credits.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_settings_credits ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TapsOpenSettingsTurnTheMusicOffAndTheCreditsScrollOutBackToTheMainMenu PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 7 \\(mp_fe_main_menu\\) over mp_boot[^\n]*\n[^\n]*the touch replay starts\n[^\n]*Menu: page 8 \\(mp_fe_my_stuff\\) over mp_fe_main_menu[^\n]*\n[^\n]*GAME_MusicButtonToggled[^\n]*\n[^\n]*Menu: back to page 7 \\(mp_fe_main_menu\\) from mp_fe_my_stuff[^\n]*\n[^\n]*Menu: page 22 \\(mp_credits\\) over mp_fe_main_menu[^\n]*\n[^\n]*GAME_CreditsAccessed[^\n]*\n[^\n]*Menu: back to page 7 \\(mp_fe_main_menu\\) from mp_credits[^\n]*\nSETTINGS_PANEL_DRAWN\nMUSIC_OFF_DRAWN\nCREDITS_LOW_DRAWN\nCREDITS_CLIMBED\nCREDITS_GONE\nSETTINGS_READ\nCREDITS_READ\n"
  FAIL_REGULAR_EXPRESSION "exit [1-9]"
  TIMEOUT 900)
# The program's race loads the test track's track space as gameplay and art track space: with "dbtr"
# the log shows kart 0 driving through its volumes, whose standard and wet-weather sets are the
# straights' then the bends' (never the defaults), the blended fog moving from one to the next.
add_test(NAME KovaKarts.KartZeroDrivesThroughTheTracksOwnRenderingSets
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_track_sets.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_track_sets ${PROJECT_SOURCE_DIR} 1600)
set_tests_properties(KovaKarts.KartZeroDrivesThroughTheTracksOwnRenderingSets PROPERTIES
  PASS_REGULAR_EXPRESSION "kart 0 through [0-9]+ volumes, 0 frames on the defaults\nstandard sets: kart_test_straight > kart_test_bend\nwet sets: kart_test_straight_wet > kart_test_bend_wet\nfog red 0\.80[0-9] on kart_test_straight\nfog red 0\.8[34][0-9] on kart_test_bend\nTRACK_SETS"
  TIMEOUT 180)
# In a wet race (--wet: wet weather for the first 5 s after the green light) the race's look takes the straight's wet set
# (its fog's red 140/255) while it rains.
add_test(NAME KovaKarts.AWetRaceBlendsInTheTracksWetSet
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_track_sets.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_track_sets_wet ${PROJECT_SOURCE_DIR} 1600 --wet)
set_tests_properties(KovaKarts.AWetRaceBlendsInTheTracksWetSet PROPERTIES
  PASS_REGULAR_EXPRESSION "0 frames on the defaults\nstandard sets: kart_test_straight > kart_test_bend\nwet sets: kart_test_straight_wet > kart_test_bend_wet\n(fog red [0-9.]+ on [a-z_]+\n)+fog red 0\\.5[345][0-9] as the wet weather ends\nTRACK_SETS"
  TIMEOUT 180)
# A track-space document in the documents folder stands before the track's: cut short, or without
# a main route, it is refused with its code and a log line, and the program's race lays its route
# along the centre line instead (the race's look then stays on the built-in sets).
add_test(NAME KovaKarts.ABrokenTrackSpaceFallsBackToTheCentreLineRoute
  COMMAND sh -c "for doc in '<Trackspace><VolumeList type=\"main\" name=\"main\" numVolumes=\"2\"><Volume id=\"0\"' '<Trackspace/>'; do rm -rf \"$1\" && mkdir -p \"$1/data/tracks/kart_test\" && printf '%s' \"$doc\" > \"$1/data/tracks/kart_test/trackspace.xml\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --fixed-step --gfx null --gl null --frames 650 --laps 1 2>&1 | grep -E 'Track spaces: (a route|no track)|Ran [0-9]+ frames'; done"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_broken_track_space ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ABrokenTrackSpaceFallsBackToTheCentreLineRoute PROPERTIES
  PASS_REGULAR_EXPRESSION "no track space 0 from data/tracks/kart_test/trackspace.xml \\(5\\)\n[^\n]*a route of 100 volumes, 100[0-9]\\.[0-9] m a lap\n[^\n]*Ran 650 frames[^\n]*\n[^\n]*no track space 0 from data/tracks/kart_test/trackspace.xml \\(14\\)\n[^\n]*a route of 100 volumes, 100[0-9]\\.[0-9] m a lap\n[^\n]*Ran 650 frames"
  TIMEOUT 120)
# "listrt" on the console lists the target binds of the last complete frame of the sample
# pipeline; "debugosd" puts the frame statistics on screen with the built-in font.
add_test(NAME KovaWorld.ListRenderTargetsOnTheConsole
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_listrt
    "send:debugosd" "wait:Running..." "frames:30" "send:listrt" "send:listrt 5 3" "frames:30" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --console)
set_tests_properties(KovaWorld.ListRenderTargetsOnTheConsole PROPERTIES
  PASS_REGULAR_EXPRESSION "Render target usage \\[0,1\\].*\\[00\\] c0 -  -  -  d ; Scene:.reflection..*\\[01\\] c0 -  -  -  - ; Scene:.MAIN_SCENE..*Invalid range. Lower limit is bigger than upper limit"
  TIMEOUT 60)
# kova --log with the sample game values: each typed table's count once the values are ready;
# no overrides can be fetched, and a cached copy still loads.
add_test(NAME KovaGame.LogShowsTheTypedTablesAndTheOverridesOutcome
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_tables ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.LogShowsTheTypedTablesAndTheOverridesOutcome PROPERTIES
  PASS_REGULAR_EXPRESSION "APP_GameValueDatabaseDownload DownloadStatus\\^Failed\\^CacheStatus\\^Not Found\\^.*ContinentDatabaseEntry +2.*TrackDatabaseEntry +3.*CupDatabaseEntry +1.*13 race modes.*8 stores and 71 systems activated"
  TIMEOUT 60)
add_test(NAME KovaGame.ACachedOverridesCopyLoadsWithoutAServer
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/gvdb\" && printf 'layer ovrd\\nrace.laps int 5\\n' > \"$1/overrides.txt\" && \"$3\" \"$1/overrides.txt\" \"$1/gvdb/overrides1.0.bin\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_cache ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_gamevalue_pack>)
set_tests_properties(KovaGame.ACachedOverridesCopyLoadsWithoutAServer PROPERTIES
  PASS_REGULAR_EXPRESSION "entries into layer \"ovrd\".*DownloadStatus\\^Failed\\^CacheStatus\\^OK\\^"
  TIMEOUT 60)
# kova --console with lines standing in for the UI: boot, a launched race, its end and the way
# back to the front end, each state, step and batch on the log.
add_test(NAME KovaGame.ConsoleLinesRunBootToRaceAndBack
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_flow
    "wait:Menu: page 2" "send:ui BootComplete\\nlaunchrace\\nui loading_complete" "wait:race flow entered"
    "send:ui PostRaceFinished\\nui loading_complete" "wait:StateLoading -> StateSetup" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --gl null --gfx null --log --fps 0 --console)
set_tests_properties(KovaGame.ConsoleLinesRunBootToRaceAndBack PROPERTIES
  PASS_REGULAR_EXPRESSION "StateBoot -> StateSetup.*StateSetup -> StateLoading.*File groups: loading batch 7.*StateLoading: step 27.*StateLoading -> StateRace.*race flow entered.*UI event PostRaceFinished.*flow mode 1.*StateRace -> StateLoading.*StateLoading: step 19.*StateLoading -> StateSetup"
  TIMEOUT 60)
# The environment's console toggles, and its rendering-state display each frame of the race. The
# frames are paced (8 s in all), so the race's file groups load within them on a loaded machine.
add_test(NAME KovaGame.ConsoleTogglesTheEnvironmentAndShowsItsState
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_environment
    "wait:Menu: page 2" "send:ui BootComplete\\nlaunchrace\\nui loading_complete\\ndbtr\\ndt\\nht\\nrainyday"
    "wait:race flow entered" "frames:60" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --console --gl null --gfx null)
set_tests_properties(KovaGame.ConsoleTogglesTheEnvironmentAndShowsItsState PROPERTIES
  PASS_REGULAR_EXPRESSION "rendering state display on.*default settings on.*HDR off.*forced rain on.*EnvironmentSystem: render load.*environment: d1f0g0pre0post0podium0.*environment: p0 eRenderingStateDefault no_volume"
  TIMEOUT 60)
# The program's race draws the sky and the sun behind everything, and after "rainyday" the rain
# around kart 0 (drawn in the cells next to it); a frame dumped after the race drew its rain shows the haze.
add_test(NAME KovaGame.SampleRaceFramesShowTheSkySunAndRain
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_sky_frame.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_sky ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_sky_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaGame.SampleRaceFramesShowTheSkySunAndRain PROPERTIES
  PASS_REGULAR_EXPRESSION "forced rain on.*sky, sun and rain materials made.*sky and sun drawn, the sun (at pixel [0-9]+,[0-9]+|out of view).*rain drawn in [1-9] cells.*SKY_OK"
  TIMEOUT 120)
# A race on a device with a tier name loads the sample track's detail zones; a desktop reads none.
# The frames are paced, so the race's file groups load within them on a loaded machine.
add_test(NAME KovaGame.RaceLoadsTheTracksDetailZonesForTheDeviceTier
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_detail_zones
    "wait:Menu: page 2" "send:ui BootComplete\\nlaunchrace\\nui loading_complete" "wait:TrackDetailZones:" "send:exit"
    -- --machine iPhone5,1 --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --console --gl null --gfx null)
set_tests_properties(KovaGame.RaceLoadsTheTracksDetailZonesForTheDeviceTier PROPERTIES
  PASS_REGULAR_EXPRESSION "TrackDetailZones: 1 zones for 'Harbour Loop' on a high device"
  TIMEOUT 60)
# The program's race enters the race as a loaded one does: kart 0 drives into the first zone
# (-1 to 150 m along the main route) and out of it, and the log says so.
add_test(NAME KovaGame.SampleRaceLogsKart0sDetailZoneChanges
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --machine iPhone5,1 --resources \"$2\" --documents \"$1\" --log --fps 0 --fixed-step --frames 1700 --karts 4 --kart-log \"$1/karts.csv\" --gl null --gfx null 2>&1 | grep -E 'render load|TrackDetailZones'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_zone_changes ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.SampleRaceLogsKart0sDetailZoneChanges PROPERTIES
  PASS_REGULAR_EXPRESSION "render load, update enabled\n[^\n]*TrackDetailZones: 1 zones for 'Harbour Loop' on a high device\n[^\n]*TrackDetailZones: kart 0 at [0-9.]+ enters zone 0\n[^\n]*TrackDetailZones: kart 0 at 1[5-9][0-9.]+ leaves zone 0"
  TIMEOUT 120)
# The sample handling file is the packing tool's output of its text.
add_test(NAME KtHandlingPack.SampleHandlingFileMatchesItsText
  COMMAND sh -c "\"$0\" \"$1/data/cars/default_handling.txt\" \"$2\" && cmp \"$2\" \"$1/data/cars/default_handling.ctf\""
    $<TARGET_FILE:kt_handling_pack> ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/default_handling.ctf)

set(KT_PHYSICS_TEST_SOURCES)
include(physics/sources.cmake)
# The car simulation's handling files come from the tools' writer.

set(KT_PHYSICS_COMPONENTS_TEST_SOURCES)
include(physics/components/sources.cmake)
kt_add_test_binary(kt_physics_components_tests SOURCES ${KT_PHYSICS_COMPONENTS_TEST_SOURCES}
  AREAS kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_world kt_platform kt_storage kt_base
  LIBS kt_test_fixtures kt_track_package_builder kt_physics_cook)
kt_add_test_binary(kt_physics_tests SOURCES ${KT_PHYSICS_TEST_SOURCES} AREAS kt_physics kt_render kt_gfx kt_platform kt_storage kt_base LIBS kt_physics_test_fixtures kt_handling_writer kt_physics_cook)

# kova --laps 1 draws the test track's models: the circuit's road and grass meshes reach the main
# view as draw items, and the last frame dumped, a second after the green light, shows the road in
# its material's grey.
add_test(NAME KovaRender.TheTracksModelsAreDrawnWithTheirMaterials
  COMMAND sh -c "rm -rf \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:60' 'send:exit' -- --resources \"$2\" --fps 0 --fixed-step --console --laps 1 --screen 320x240 --dump-frames \"$3\" --dump-every 50 && \"$4\" \"$(ls \"$3\"/*.png | tail -n 1)\" --as 1024x768 --near 82,82,89,16"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_track_models ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_track_models_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaRender.TheTracksModelsAreDrawnWithTheirMaterials PROPERTIES
  PASS_REGULAR_EXPRESSION "view [0-9]: [1-9][0-9]* visible models, [1-9][0-9]* draw items.*\n[1-9][0-9][0-9]+ pixels within 16 of \\(82, 82, 89\\)\n"
  FAIL_REGULAR_EXPRESSION "no SCB memory"
  TIMEOUT 600)
# The program itself: boots the sample data on the real GL host, takes injected platform
# events, stops after its frames with code 0 and says so on standard error. Back in the
# foreground the UI asks for the server time, which the device clock answers.
add_test(NAME kova.BootsTheSampleAndStopsAfterItsFrames
  COMMAND sh -c "mkdir -p \"$1\" && out=$(\"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 30 --event 5:resign --event '6:url kova://x' --event 8:active --event 10:foreground 2>&1) && printf '%s\\n' \"$out\" | grep -q 'start-up step 19' && printf '%s\\n' \"$out\" | grep -q 'NetworkTimeRequest: asking the server time source' && printf '%s\\n' \"$out\" | grep -q 'NetworkTimeRequest: answered [1-9]' && printf '%s\\n' \"$out\" | grep -q 'Ran 30 frames, mean frame time'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR})
# The renderer loads the sample particle pack and states the particle plug-in's budgets.
add_test(NAME kova.LoadsTheSampleParticlePackWithItsBudgets
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LoadsTheSampleParticlePackWithItsBudgets PROPERTIES
  PASS_REGULAR_EXPRESSION "particle pack particles/default.ppk loaded.*particles: 128 effects, 64 emitters, 8192 particles.*vertex buffers 3145728 bytes, index buffers 393216 bytes"
  TIMEOUT 120)
# The recorded drive's boosts create kart effects from the sample pack: their templates are built
# on the render side after the pack and the plug-in's budgets. The first boost comes a few frames
# after the green light, which the run waits for on the log.
add_test(NAME kova.KartEffectsAreBuiltFromTheSamplePack
  COMMAND sh -c "rm -rf \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:60' -- --resources \"$2\" --log --fps 0 --gfx null --gl null --fixed-step --console --laps 1 --touch-replay \"$2/tests/program/kart_drive.txt\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_particle_effects ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.KartEffectsAreBuiltFromTheSamplePack PROPERTIES
  PASS_REGULAR_EXPRESSION "particle pack particles/default.ppk loaded.*particles: 128 effects, 64 emitters.*particles: effect 'boost_[a-z]+' built from its pack \\(1 simple, 1 advanced emitters"
  TIMEOUT 600)
# --dump-frames leaves the presented frames as PNG files.
add_test(NAME kova.DumpsPresentedFramesAsPng
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --fps 0 --frames 3 --dump-frames \"$3\" && test -s \"$3/frame_000002.png\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_frames)
set_tests_properties(kova.DumpsPresentedFramesAsPng PROPERTIES TIMEOUT 120)
add_test(NAME kova.RefusesABadOption COMMAND kova --frames many)
set_tests_properties(kova.RefusesABadOption PROPERTIES WILL_FAIL TRUE)
add_test(NAME kova.RefusedOptionsSayWhichAndWhy COMMAND sh -c "\"$0\" --frames many; test $? -eq 22" $<TARGET_FILE:kova>)
set_tests_properties(kova.RefusedOptionsSayWhichAndWhy PROPERTIES
  PASS_REGULAR_EXPRESSION "kova: option '--frames \"many\"' refused: not a whole number of frames \\(code 22: ")
add_test(NAME kova.HelpListsEveryOptionAndExitsZero COMMAND kova --help)
set_tests_properties(kova.HelpListsEveryOptionAndExitsZero PROPERTIES
  PASS_REGULAR_EXPRESSION "usage: kova.*--frames N.*--documents DIR.*Exit status")
# The README's options list is a copy of --help; the program's table is the one source.
add_test(NAME kova.ReadmeOptionsMatchHelp
  COMMAND sh -c "sed -n '/^<!-- kova --help -->$/,/^<!-- end kova --help -->$/p' \"$1\" | sed '1,2d;$d' | sed '$d' > \"$2\" && \"$0\" --help | diff -u \"$2\" -"
    $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_BINARY_DIR}/readme_help.txt)
add_test(NAME kova.ShortHelp COMMAND kova -h)
set_tests_properties(kova.ShortHelp PROPERTIES PASS_REGULAR_EXPRESSION "usage: kova")

# kova on broken copies of the sample data: each case breaks one file (missing, empty, junk, a
# folder, or one edited value) and states the exit code and what standard error must show
# (patterns joined by "&&&"). Fatal cases run without --log: exactly one line on standard error.
set(KOVA_DATA_CASE ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_data_case.sh)
string(REPEAT "<a>" 70 KOVA_DEEP_NESTING)
function(kova_data_case name file action edit code pattern)
  add_test(NAME KovaBrokenData.${name}
    COMMAND sh ${KOVA_DATA_CASE} $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_cases/${name}
      ${file} ${action} ${edit} ${code} ${pattern} ${ARGN})
  set_tests_properties(KovaBrokenData.${name} PROPERTIES TIMEOUT 60)
endfunction()
foreach(map application update render)
  set(file memory_map_${map}.xml)
  set(path "system/${file}")
  kova_data_case(MemoryMap_${map}_Missing ${file} missing - 5 "^kova: start-up step 5 \\(system files\\) failed on ${path}: not found \\(looked in .*\\(code 5: ")
  kova_data_case(MemoryMap_${map}_Empty ${file} empty - 22 "^kova: start-up step 9 \\(memory maps\\) failed on ${path} .*\\(code 22: ")
  kova_data_case(MemoryMap_${map}_Junk ${file} junk - 22 "^kova: start-up step 9 \\(memory maps\\) failed on ${path} .*\\(code 22: ")
  kova_data_case(MemoryMap_${map}_Folder ${file} folder - 21 "^kova: start-up step 5 \\(system files\\) failed on ${path} .*\\(code 21: ")
endforeach()
kova_data_case(ModuleMap_Missing modules.xml missing - 5 "^kova: start-up step 5 \\(system files\\) failed on system/modules.xml: not found .*\\(code 5: ")
kova_data_case(ModuleMap_Empty modules.xml empty - 86 "^kova: start-up step 8 \\(module system\\) failed on system/modules.xml .*\\(code 86: ")
kova_data_case(ModuleMap_Junk modules.xml junk - 86 "^kova: start-up step 8 \\(module system\\) failed on system/modules.xml .*\\(code 86: ")
kova_data_case(ModuleMap_Folder modules.xml folder - 21 "^kova: start-up step 5 \\(system files\\) failed on system/modules.xml .*\\(code 21: ")
kova_data_case(ModuleMap_NoModule modules.xml edit "/<module /d" 22 "^kova: start-up step 8 \\(module system\\) failed on system/modules.xml .*\\(code 22: ")
kova_data_case(ModuleMap_NestedTooDeep modules.xml edit "s|<contexts>|<contexts>${KOVA_DEEP_NESTING}|" 5
  "XML: nesting deeper than 64 elements&&&^kova: start-up step 8 \\(module system\\) failed" --log)
# A pipeline script that raises or does not compile: its code and Lua's message on the log, and
# the half-declared pipeline is not finalised; the frames still run.
kova_data_case(PipelineScriptRaises ../renderer_scripts/scene_setup.lua edit "s/^scene:list(scenes)/error('broken pipeline') scene:list(scenes)/" 0
  "broken pipeline&&&scene_setup.lua failed \\(code 8\\). the pipeline is not finalised&&&Ran 3 frames" --log)
kova_data_case(PipelineScriptDoesNotCompile ../renderer_scripts/scene_setup.lua edit "1i this is not lua" 0
  "scene_setup.lua does not load: .*&&&scene_setup.lua failed \\(code 14\\). the pipeline is not finalised" --log)
# Refused values: fatal ones stop start-up at the memory maps; the others are warnings counted
# in the closing summary.
kova_data_case(PoolSizeBeyondFourGigabytes memory_map_update.xml edit "s/size=\"4M\"/size=\"1024G\"/" 87
  "memory_map_update.xml line [0-9]+\\): <HEAP size=\"1024G\"> refused: larger than&&&^kova: start-up step 9 \\(memory maps\\) failed on system/memory_map_update.xml .*\\(code 87: " --log)
kova_data_case(PoolSizeOf2To40 memory_map_update.xml edit "s/size=\"4M\"/size=\"1099511627776\"/" 87
  "<HEAP size=\"1099511627776\"> refused: larger than" --log)
kova_data_case(PoolSizeNegative memory_map_update.xml edit "s/size=\"4M\"/size=\"-1\"/" 87
  "<HEAP size=\"-1\"> refused: not a size" --log)
kova_data_case(NegativeAlign memory_map_update.xml edit "s/align=\"16\"/align=\"-16\"/" 0
  "<memorymap align=\"-16\"> refused&&&Ran 3 frames, .*, 1 warning$" --log)
kova_data_case(DuplicatePoolName memory_map_update.xml edit "s/AUDIO_GAME/VYR_WORLD_MESSAGES/" 0
  "<HEAP name=\"VYR_WORLD_MESSAGES\"> refused: the name is taken&&&Ran 3 frames, .*, 1 warning$" --log)
kova_data_case(StackSizeZero worker_map.xml edit "0,/stacksize=\"0x10000\"/s//stacksize=\"0\"/" 0
  "<workerThread name=\"worker_0\"> stacksize=\"0\" refused&&&Ran 3 frames, .*, [1-9][0-9]* warnings?$" --log)
kova_data_case(CoreOutsideTheMachine worker_map.xml edit "0,/core=\"0\"/s//core=\"4096\"/" 0
  "core=\"4096\" refused: not a core of this machine&&&Ran 3 frames, .*, 1 warning$" --log)
kova_data_case(UnknownThreadPriority worker_map.xml edit "0,/priority=\"normal\"/s//priority=\"urgent\"/" 0
  "priority=\"urgent\" refused: not a thread priority&&&Ran 3 frames, .*, 1 warning$" --log)
kova_data_case(WorkerOfAnUndefinedThread worker_map.xml edit "0,/<worker thread=\"worker_1\"/s//<worker thread=\"worker_9\"/" 0
  "<worker> thread=\"worker_9\" refused: names no worker thread&&&Ran 3 frames, .*, 1 warning$" --log)
kova_data_case(MaxUpdateCountBeyond32Bits modules.xml edit "0,/contextMask=\"ALWAYS\"/s//contextMask=\"ALWAYS\" maxUpdateCount=\"4294967296\"/" 0
  "maxUpdateCount=\"4294967296\".*refused&&&Ran 3 frames, .*, 1 warning$" --log)
kova_data_case(UnknownModuleType modules.xml edit "s/type=\"KtBootScriptModule\"/type=\"KtNoSuchModule\"/" 0
  "unknown module type 'KtNoSuchModule'&&&Ran 3 frames, .*, [1-9][0-9]* warnings?$" --log)
kova_data_case(MachineOutsideTheTable modules.xml none - 0
  "^kova: machine \"Toaster1,1\" is not in the device table: running as tier 3$" --machine Toaster1,1)

# The main game values replaced by a folder: read through the engine's file layer, refused with
# its code and a warning, and the run goes on without them.
kova_data_case(GameValuesAFolder ../gamevalues/main.gvdb folder - 0
  "main.gvdb does not open \\(code 21: &&&Ran 3 frames, .*, [1-9][0-9]* warnings?$" --log)
# What the run refuses and goes on without is counted in the closing line: never "0 warnings".
foreach(refused_case "EffectMaterialsMissing;materials/effect_materials.pack;missing;effect_materials.pack does not load"
                     "PostProcessMissing;renderer_scripts/post_process.pack;missing;no post-process resources"
                     "ParticleMaterialsMissing;materials/particle_materials.pack;missing;particle pack particles/default.ppk refused \\(code 88\\)"
                     "SceneSetupMissing;renderer_scripts/scene_setup.lua;missing;scene_setup.lua failed"
                     "BootScriptFails;system/boot_script.lua;junk;BootScript: the boot script failed"
                     "LanguageMissing;localisation/language_eng.lng;missing;the language file .*language_eng.lng did not load"
                     "LogoMissing;textures/kova_logo.jvyr;missing;splash texture .*kova_logo.jvyr not read"
                     "InitBankMissing;sound/Init.bnk;missing;the Init bank did not load"
                     "BundleDeleted;bundles/world_sample/_toc.bundle;missing;bundles: a bundle load failed")
  list(GET refused_case 0 refused_name)
  list(GET refused_case 1 refused_file)
  list(GET refused_case 2 refused_action)
  list(GET refused_case 3 refused_line)
  kova_data_case(Counted_${refused_name} ../${refused_file} ${refused_action} - 0
    "${refused_line}&&&Ran [0-9]+ frames, .*, [1-9][0-9]* warnings?$" --log --frames 30)
endforeach()
# A race asked for (--karts) that cannot start ends the run: one line naming what and which
# file, and the code as exit status, instead of frames that never end with nothing raced.
foreach(race_case "TrackTocJunk;bundles/track_kart_test/_toc.bundle;junk;79;the karts' bundle bundles/track_kart_test/ does not load"
                  "TrackTocMissing;bundles/track_kart_test/_toc.bundle;missing;5;the karts' bundle bundles/track_kart_test/ does not load"
                  "TrackSystJunk;bundles/track_kart_test/syst.bundle;junk;86;the karts' bundle bundles/track_kart_test/ does not load"
                  "TrackVramJunk;bundles/track_kart_test/vram.bundle;junk;86;the karts' bundle bundles/track_kart_test/ does not load"
                  "BootScriptMissing;system/boot_script.lua;missing;2;nothing loads the karts' bundle track_kart_test \\(system/boot_script.lua"
                  "BootScriptEmpty;system/boot_script.lua;empty;2;nothing loads the karts' bundle track_kart_test"
                  "BootScriptJunk;system/boot_script.lua;junk;2;nothing loads the karts' bundle track_kart_test")
  list(GET race_case 0 race_name)
  list(GET race_case 1 race_file)
  list(GET race_case 2 race_action)
  list(GET race_case 3 race_code)
  list(GET race_case 4 race_what)
  kova_data_case(RaceCannotStart_${race_name} ../${race_file} ${race_action} - ${race_code}
    "^kova: the race cannot start: ${race_what}.* \\(code ${race_code}: " --frames 100000 --karts 4 --kart-log kart_log.csv)
  set_tests_properties(KovaBrokenData.RaceCannotStart_${race_name} PROPERTIES TIMEOUT 180)
endforeach()

# Whole-program cases: a stop signal (SIGTERM, or SIGHUP during a race) ends the run through the
# normal shutdown (exit 128 + N, the kart log's last line whole),
# user defaults keep what they do not understand, a missing documents folder is made and one that
# cannot be written is named on standard error.
foreach(case sigterm sighup defaults fresh-documents unwritable-documents)
  add_test(NAME KovaProgram.${case}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_run_case.sh ${case} $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR}/kova_program/${case})
  set_tests_properties(KovaProgram.${case} PROPERTIES TIMEOUT 90)
endforeach()
set_tests_properties(kova.BootsTheSampleAndStopsAfterItsFrames PROPERTIES TIMEOUT 120)
# kova --console boots the sample and runs command lines from standard input between frames;
# the replies come through the log, and the end of input ends the run.
add_test(NAME KovaConsole.RunsLinesFromStandardInputInTheRunningEngine
  COMMAND sh -c "mkdir -p \"$1\" && printf 'hello 1 2\\nddenable physics 0\\ntesterror boom 3\\nevent 2:resign\\npause 1\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --fps 0 --console"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaConsole.RunsLinesFromStandardInputInTheRunningEngine PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[CMD\\] hello 1 2.*Disable group physics.*You pressed Cancel.*\\[CMD\\] event 2:resign.*\\[CMD\\] pause 1.*Ran [0-9]+ frames"
  TIMEOUT 60)
# The sample world's bundle loads at start: the console reads and writes its objects' properties.
add_test(NAME KovaConsole.GetsAndSetsPropertiesOfTheSampleWorld
  COMMAND sh -c "mkdir -p \"$1\" && printf 'get_property Kart_03.WorldObject.transform matrix4\\nset_property Kart_03.WorldObject.transform matrix4 1,0,0,0,0,1,0,0,0,0,1,0,9,8,7,1\\nset_property Kart_03.WorldObject.transform vector9 1\\nget_property Nobody.WorldObject.transform matrix4\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --fps 0 --console"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_world ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaConsole.GetsAndSetsPropertiesOfTheSampleWorld PROPERTIES
  PASS_REGULAR_EXPRESSION "Kart_03.WorldObject.transform = 1,0,0,0,0,1,0,0,0,0,1,0,6,0,0,1.*Unrecognised type \"vector9\".*Could not get property Nobody.WorldObject.transform"
  FAIL_REGULAR_EXPRESSION "Could not set property Kart_03"
  TIMEOUT 60)
# kova --log shows the storage mounts of the sample data and the bundle dependency table read.
add_test(NAME kova.LogShowsTheStorageMountsAndBundleDependencies
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_storage ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogShowsTheStorageMountsAndBundleDependencies PROPERTIES
  PASS_REGULAR_EXPRESSION "mounted .*/data/ at / .*mounted .*/data_ios/ at / over the data root.*bundle_dependencies.xml lists 3 dependencies of 3 bundles"
  TIMEOUT 60)
# The perk data loads through its file group once the boot is over, and the log lists the catalogues.
add_test(NAME kova.LogListsTheSamplePerksAssistsJumpsuitsAndLiveries
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 40 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_perks ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogListsTheSamplePerksAssistsJumpsuitsAndLiveries PROPERTIES
  PASS_REGULAR_EXPRESSION "Perks: 1 Common: 1001.*Perks: 1 Uncommon: 1002.*Perks: 1 Rare: 1003.*Perks: 1 SuperRare: 1101.*Perks: 1 assists: 2001.*Perks: 1 jumpsuits: 3001.*Perks: 1 liveries: 4001"
  FAIL_REGULAR_EXPRESSION "Perks: the perk data did not load"
  TIMEOUT 60)
# At shutdown every UI node factory's pool gives its statistics line, with nothing left live.
add_test(NAME kova.LogShowsEachUIPoolAtShutdownWithNothingLive
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_ui_pools ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogShowsEachUIPoolAtShutdownWithNothingLive PROPERTIES
  PASS_REGULAR_EXPRESSION "UI pool UISC: [0-9]+ bytes an object, 0/55 blocks used, 0 live"
  FAIL_REGULAR_EXPRESSION ", [1-9][0-9]*/[0-9]+ blocks used|blocks used, -?[1-9][0-9]* live"
  TIMEOUT 60)
# At start-up the UI lists its registered types, the back buffer's display class (the headless
# 1024 x 768 screen is 4:3, class 0) and the camera the first viewport feeds.
add_test(NAME kova.LogShowsTheUITypesDisplayClassAndCameras
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_ui_start ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogShowsTheUITypesDisplayClassAndCameras PROPERTIES
  PASS_REGULAR_EXPRESSION "UI: [0-9]+ node types:.*UI: [0-9]+ element types:.*UI: display class 0 \\(flags 0x01, second display 0, slot 1 class 2\\).*UI: camera camera0 fed"
  TIMEOUT 60)
# The lead player made at start has its profile saved as the program ends: the eight blocks,
# in their order.
add_test(NAME kova.LogShowsTheProfileBlocksSavedAtExit
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_profile ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogShowsTheProfileBlocksSavedAtExit PROPERTIES
  PASS_REGULAR_EXPRESSION "Players: lead player.*Save: block Stats\n\\[GAME\\] Save: block Driver\n\\[GAME\\] Save: block Tutorials\n\\[GAME\\] Save: block Analytics\n\\[GAME\\] Save: block Experience\n\\[GAME\\] Save: block GameOptions\n\\[GAME\\] Save: block Difficulty\n\\[GAME\\] Save: block UnlockSave\n"
  TIMEOUT 60)
# A one-lap race pays the lead player experience: goals are given to its three slots as it starts,
# the award is logged after the race and the results carry it (the winner's 60 XP, one pip gem, and
# 5 XP of the sample's chain-of-boosts positive action).
add_test(NAME kova.RaceResultsCarryTheLeadPlayersAward
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fixed-step --gfx null --gl null --sound null --fps 0 --frames 200000 --karts 4 --laps 1 --mode Race --difficulty medium --seed 3 --results \"$1/results.json\" 2>&1 | grep -E 'UnlockSystem: goal|ExperienceAwardTable: player'; cat \"$1/results.json\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_race_award ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.RaceResultsCarryTheLeadPlayersAward PROPERTIES
  PASS_REGULAR_EXPRESSION "goal 0 given to slot 0 of local player 0\n[^\n]*goal 1 given to slot 1[^\n]*\n[^\n]*goal 2 given to slot 2.*ExperienceAwardTable: player 0 earned XP 5 60 0 0 0 0, level 0 to 0, 1 gems.*\"award\":\\{\"xp\":\\[5,60,0,0,0,0\\],\"level_before\":0,\"level_after\":0,[^\n]*\"gems\":1,\"goals_this_race\":0"
  TIMEOUT 300)
# After a two-lap race the log names, for the sample's positive actions, achievements and goals,
# the monitor that counted each: the distance driven, the finish, the laps and whichever positive
# action the player's kart earned (which one depends on how the race runs; the monitors' own cases
# are unit tests). Sorted: the rotation may take them in either order at the finish.
add_test(NAME kova.LogNamesTheMonitorThatCountedEachAchievementAndGoal
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fixed-step --gfx null --gl null --sound null --fps 0 --frames 200000 --karts 4 --laps 2 --mode Race --difficulty medium --seed 3 2>&1 | grep -E 'UnlockSystem: (positive|achievement|goal)' | sort -u"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_unlock_monitors ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogNamesTheMonitorThatCountedEachAchievementAndGoal PROPERTIES
  PASS_REGULAR_EXPRESSION "achievement 0 achieved by local player 0, counted by \"Race_State\".*achievement 1 progressed for local player 0 by \"Distance Driven\".*goal 0 progressed to 1 in slot 0 by \"Race_State\".*goal 2 progressed to 1 in slot 2 by \"Slowing Terrain\".*positive action [0-9]+ counted for local player 0 by \"[A-Za-z ]+\""
  TIMEOUT 300)
# The sound kit stand-in starts, loads the sample's Init bank and renders a frame per update.
add_test(NAME kova.LogShowsTheSoundKitAndItsInitBank
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log-frames --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_sound ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.LogShowsTheSoundKitAndItsInitBank PROPERTIES
  PASS_REGULAR_EXPRESSION "sound kit started.*bank Init loaded.*Init bank loaded from .*data/sound/.*frame 1: .*frame 2: .*sound kit stopped"
  TIMEOUT 60)
# The sample world's crate, a rigid body of a "PYRB" model, falls through the trigger zone of
# "CrateGate" (its graph logs "entered" and "exited") onto the track's cooked terrain pieces and
# comes to rest on them (the karts' test track, whose grass floor lies just below 0 there).
# The physics steps once a frame at the frame's length: on the time manager's fixed 1/60 s step
# (tests/program/fixed_step_resources.sh) every frame steps the same whatever the machine's load.
add_test(NAME kova.TheSampleCrateFallsOntoTheTrackAndRests
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --log --fps 60 --gfx null --gl null --frames 240 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_crate ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.TheSampleCrateFallsOntoTheTrackAndRests PROPERTIES
  PASS_REGULAR_EXPRESSION "track collision of 64 pieces.*Crate_1: moving from \\(10.00, 5.9[0-9], 10.00\\).*\\[EVENTS\\] entered.*\\[EVENTS\\] exited.*Crate_1: at rest at \\([0-9.]+, 0\\.[4-5][0-9], [0-9.]+\\)"
  TIMEOUT 60)
# Console lines move the sample's platform by its "WorldObject.transform", a step a frame (sent
# once the world runs: the first crate has started falling); its mover carries the crate resting
# on it from x -6 to about -2 (under load it may lag a little). Then "simulated" lets the
# ragdoll fall onto the track and rest.
add_test(NAME KovaConsole.APlatformCarriesACrateAndARagdollFallsOntoTheTrack
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_platform_console.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_platform ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/program/platform_steps.txt)
set_tests_properties(KovaConsole.APlatformCarriesACrateAndARagdollFallsOntoTheTrack PROPERTIES
  RUN_SERIAL TRUE
  PASS_REGULAR_EXPRESSION "Crate_2: moving from \\(-[56]\\.[0-9]+, 3\\.7[0-9], 10\\.00\\).*Crate_2: at rest at \\(-[0-3]\\.[0-9]+, 3\\.7[0-9], (9|10)\\.[0-9]+\\).*Doll_1: moving from \\(4\\.00, 4\\.4[0-9], 14\\.00\\).*Doll_1: at rest at \\(-?[0-9.]+, [01]\\.[0-9]+, -?[0-9.]+\\)"
  FAIL_REGULAR_EXPRESSION "Could not set property"
  TIMEOUT 300)
# With the volume switched on in a configuration overlay, kova boots the sample data from
# ios_000.qvf (made from data/ at build time) with the same start-up as the plain folders.
add_test(NAME kova.BootsTheSampleDataFromTheStorageVolume
  COMMAND sh -c "rm -rf \"$1\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" \"$1/data_ios/system\" && ln -s \"$2/data\" \"$1/data\" && cp \"$3\" \"$1/\" && printf '<config><configset name=\"Storage\"><configset name=\"StorageManager\"><property name=\"useVolumeFile\" value=\"true\"/></configset></configset></config>' > \"$1/data_ios/system/config_user.xml\" && \"$0\" --resources \"$1\" --documents \"$1/docs\" --log --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_volume ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/volume/ios_000.qvf)
set_tests_properties(kova.BootsTheSampleDataFromTheStorageVolume PROPERTIES
  PASS_REGULAR_EXPRESSION "mounted volume .*ios_000.qvf at / \\(File system common; decoding inline\\).*bundle_dependencies.xml lists 3 dependencies of 3 bundles"
  FAIL_REGULAR_EXPRESSION "did not open|cannot mount"
  TIMEOUT 60)
# With a cloud folder configured, the scan at start-up finds no cloud save, the reminders are
# written to the schedule file when the application goes to the background, and the save made as
# the run ends is copied up.
add_test(NAME KovaCloud.TheSaveGoesUpAndTheRemindersAreScheduledInTheBackground
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_cloud_reminders.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_cloud)
set_tests_properties(KovaCloud.TheSaveGoesUpAndTheRemindersAreScheduledInTheBackground PROPERTIES
  PASS_REGULAR_EXPRESSION "Cloud: scan result 1.*LocalNotifications: reminders follow the application.*Notifications: \"Your kart misses you\" at [0-9]+ \\(payload to_single_player\\).*LocalNotifications: [1-9][0-9]* reminders scheduled.*Cloud: copied the save up.*schedule: \\{\"notifications\":\\{.*\"payload\":\"to_single_player\".*cloud copy: the same as the save"
  TIMEOUT 120)
# The sample's English texts load at start-up; "changelanguage" takes its argument as typed.
add_test(NAME KovaConsole.ChangeLanguageLoadsTheFileNamedAsTyped
  COMMAND sh -c "mkdir -p \"$1\" && printf 'changelanguage GER\\nchangelanguage ger\\nexit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_locale ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaConsole.ChangeLanguageLoadsTheFileNamedAsTyped PROPERTIES
  PASS_REGULAR_EXPRESSION "case-folding records.*loaded localisation/language_eng.lng.*Language GER not loaded.*loaded localisation/language_ger.lng"
  TIMEOUT 60)
# Every key the code and the sample data ask for has an English and a German text, and the .lng
# files are the ones kt_language_pack writes from their sources (tests/program/kova_language_keys.sh).
add_test(NAME KovaData.EveryLanguageKeyUsedHasEnglishAndGermanText
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_language_keys.sh ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:kt_language_pack> ${CMAKE_CURRENT_BINARY_DIR}/kova_language_keys)
set_tests_properties(KovaData.EveryLanguageKeyUsedHasEnglishAndGermanText PROPERTIES
  PASS_REGULAR_EXPRESSION "KEYS_COMPLETE" FAIL_REGULAR_EXPRESSION "lacks|not packed|does not pack" TIMEOUT 60)
# The on-screen display starts hidden in the sample; "debugosd" shows it and hides it again.
# "playvideo" posts to the video module, whose decoder refuses to start: 14 and a log line.
add_test(NAME KovaConsole.DebugOsdSwitchesAndPlayVideoAnswers14
  COMMAND sh -c "mkdir -p \"$1\" && printf 'debugosd\\ndebugosd\\nplayvideo intro\\nstopvideo\\nexit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_debug ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaConsole.DebugOsdSwitchesAndPlayVideoAnswers14 PROPERTIES
  PASS_REGULAR_EXPRESSION "Debug OSD turned ON.*Debug OSD turned OFF.*Starting playback of intro.*Stopping playback.*intro did not play \\(required object missing or malformed, 14\\).*Ran [0-9]+ frames"
  TIMEOUT 60)
# "exit" ends the run once the world has been told, while standard input is still open.
add_test(NAME KovaConsole.ExitEndsTheRunThroughTheNormalShutdown
  COMMAND sh -c "mkdir -p \"$1\" && rm -f \"$1/console\" && mkfifo \"$1/console\" && { \"$0\" --resources \"$2\" --documents \"$1\" --fps 0 --console --log < \"$1/console\" 2>&1 & } && exec 3> \"$1/console\" && printf 'exit\\n' >&3 && wait $! ; echo \"exit code $?\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaConsole.ExitEndsTheRunThroughTheNormalShutdown PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[CMD\\] exit.*Ran [0-9]+ frames, mean frame time .*exit code 0"
  TIMEOUT 25)

# kova --touch-replay feeds a recorded drive through the touch view and logs the input states of
# every frame; a replay that does not read refuses the run with its code and the line at fault.
add_test(NAME KovaTouchReplay.LogsTheInputStatesOfEveryFrame
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log-frames --fps 0 --frames 12 --touch-replay \"$2/tests/program/touch_drive.txt\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_replay ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaTouchReplay.LogsTheInputStatesOfEveryFrame PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[INPUT\\] frame 1: stick .*\\[INPUT\\] frame 12: stick [01] steer .* weapon .* boost .*Ran 12 frames"
  TIMEOUT 60)
# The UI input reduces the same replay to gestures (the sample data has no gesture thresholds,
# so any movement pans): the stick's pan and its release, the weapon flick, the boost's tap.
add_test(NAME KovaUi.TouchReplayLogsTheRecognisedGestures
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fixed-step --fps 0 --frames 20 --touch-replay \"$2/tests/program/touch_drive.txt\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_gestures ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaUi.TouchReplayLogsTheRecognisedGestures PROPERTIES
  PASS_REGULAR_EXPRESSION "UiInput: slot 0 pan at \\(0.190, 0.750\\).*UiInput: slot 1 pan released.*UiInput: slot 1 tap at \\(0.900, 0.800\\).*UiInput: slot 0 pan released at \\(0.260, 0.740\\)"
  TIMEOUT 60)
# In the race the command line launches as the menus do, the recorded drive's touch stick reaches
# the player's kart: it drives off the grid on the touch scheme's automatic throttle and turns with
# the stick (x spans more than 10 m while it covers 100 m of the lap); without the stick it would
# stand. The race's own launch holds the drive for the green light and keeps the first event's
# prompts off its screen, where a console launch's prompts would hold the race behind them.
add_test(NAME KovaInput.TheTouchStickSteersThePlayersKartInALaunchedRace
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --fps 0 --fixed-step --gl null --gfx null --sound null --touch-replay \"$2/tests/program/kart_drive.txt\" --kart-log \"$1/karts.csv\" --laps 1 --karts 4 >/dev/null 2>&1; awk -F, '$2 == \"0\" { if (lo == \"\" || $3 < lo) lo = $3; if (hi == \"\" || $3 > hi) hi = $3; if ($10 > far && $10 < 500) far = $10 } END { printf \"kart 0: x from %.1f to %.1f, %.0f m of the lap\\n\", lo, hi, far; if (hi - lo > 10 && far > 100) print \"STEERED_BY_THE_STICK\" }' \"$1/karts.csv\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_stick_launched_race ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaInput.TheTouchStickSteersThePlayersKartInALaunchedRace PROPERTIES
  PASS_REGULAR_EXPRESSION "STEERED_BY_THE_STICK" TIMEOUT 300)
# With the virtual pad on in the sample configuration, the pad connects at the first frame and
# goes to player 0, whose action values the input module logs every frame of a replay.
add_test(NAME KovaInput.TouchReplayLogsPlayerZerosActions
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log-frames --fps 0 --frames 6 --touch-replay \"$2/tests/program/touch_drive.txt\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_input_replay ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaInput.TouchReplayLogsPlayerZerosActions PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[INPUT\\] frame 1: player 0: .*Accelerate 0.000.*\\[INPUT\\] frame 6: player 0: .*SteerRight [0-9.]+.*Ran 6 frames"
  TIMEOUT 60)
# The console answers the input module's commands; the sample world's objects have no input
# component, so assigning to one fails with its line.
add_test(NAME KovaInput.ConsoleAnswersAssignInput
  COMMAND sh -c "mkdir -p \"$1\" && printf 'assign_input 0 Kart_01 Preset1 0\\nunassign_input 1 Kart_01\\nexit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_input_console ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaInput.ConsoleAnswersAssignInput PROPERTIES
  PASS_REGULAR_EXPRESSION "Assigning input 0 to Kart_01.*no input component for Kart_01.*Failed.*UnAssigning input 1 from Kart_01.*Failed"
  TIMEOUT 60)
add_test(NAME KovaTouchReplay.AMalformedReplayRefusesTheRun
  COMMAND sh -c "mkdir -p \"$1\" && printf '3 0.5 0.5 9 0 1\\n' > \"$1/bad_replay.txt\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 --touch-replay \"$1/bad_replay.txt\" 2>&1; echo \"exit code $?\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_bad_replay ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaTouchReplay.AMalformedReplayRefusesTheRun PROPERTIES
  PASS_REGULAR_EXPRESSION "line 1 has phase 9.*touch replay .* not read \\(code 86.*exit code 86"
  TIMEOUT 60)
# The sample world's event graph: "WorldStart" starts a "Delay", whose "Out" has "DebugObject" log
# the dancer's name; the console toggles the trigger-zone drawing and the statistics display.
add_test(NAME KovaEvents.TheSampleGraphLogsTheDancerAfterItsDelay
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --fps 30 --frames 45 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_events ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaEvents.TheSampleGraphLogsTheDancerAfterItsDelay PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[EVENTS\\] Dancer_1.*Ran 45 frames"
  FAIL_REGULAR_EXPRESSION "type \"EVGT\""
  TIMEOUT 60)
add_test(NAME KovaEvents.ConsoleAnswersShowTriggerZonesAndDebugEventGraph
  COMMAND sh -c "mkdir -p \"$1\" && printf 'showtriggerz\\nshowtriggerz\\ndebugeventgraph\\nexit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_events_console ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaEvents.ConsoleAnswersShowTriggerZonesAndDebugEventGraph PROPERTIES
  PASS_REGULAR_EXPRESSION "Trigger zone debug rendering turned ON.*Trigger zone debug rendering turned OFF.*\\[CMD\\] debugeventgraph"
  FAIL_REGULAR_EXPRESSION "nknown command"
  TIMEOUT 60)
# The profile survives a restart: the first run finds no save and writes save 1 at its end; the
# second loads it and writes save 2 (the load runs on its own worker, so other lines may come between).
add_test(NAME KovaSaves.ASecondRunLoadsTheSaveAndCountsOneMore
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && for run in 1 2; do \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 2>&1; done; ls \"$1/Library/Save\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_saves ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaSaves.ASecondRunLoadsTheSaveAndCountsOneMore PROPERTIES
  PASS_REGULAR_EXPRESSION "Save: loading started\n.*Save: no save file yet\n.*Save: loading finished \\(success 0, newer version 0\\).*Save: saving finished \\(success 1, Saves 1\\).*Save: loading finished \\(success 1, newer version 0\\).*Save: saving finished \\(success 1, Saves 2\\).*SaveGame.dat"
  FAIL_REGULAR_EXPRESSION "SaveGame.dat.new"
  TIMEOUT 60)
# The boot asks for the Game Center sign-in once the save has loaded; the scripted platform signs
# the player in under the configuration's alias, and a sign-out typed on the console is noticed.
add_test(NAME KovaSignIn.TheScriptedSignInFollowsTheSaveLoadAndAConsoleSignOutIsNoticed
  COMMAND sh -c "rm -rf \"$1\" && sh \"$3\" \"$0\" \"$1\" 'wait:SignInGameCentre: sign-in ended' 'send:gcsignout' 'wait:SignInGameCentre: the player signed out' 'send:rpset 5' 'send:rpset 12' 'send:exit' -- --resources \"$2\" --fps 0 --console"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_sign_in ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh)
set_tests_properties(KovaSignIn.TheScriptedSignInFollowsTheSaveLoadAndAConsoleSignOutIsNoticed PROPERTIES
  PASS_REGULAR_EXPRESSION "Save: loading finished[^\n]*\n.*SignInGameCentre: sign-in requested.*Game Center: signed in as \"Player\".*SignInGameCentre: sign-in ended \\(signed in 1, failed 0\\).*Game Center: the local player signed out.*SignInGameCentre: the player signed out.*rpset: 5 asked, the presence is 5.*rpset: 12 asked, the presence is 5"
  TIMEOUT 120)
# The analytics log of each run: the first reaches the front end on a fresh install and reports
# the first tutorial step and the profile's first start; the second, over the same save, reports
# neither again.
add_test(NAME KovaAnalytics.TheFirstRunReportsStartAppAndTheSecondNoStep
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && for run in 1 2; do sh \"$3\" \"$0\" \"$1\" 'wait:Menu: page 2' 'send:ui BootComplete' 'wait:StateBoot -> StateSetup' 'frames:30' 'send:exit' -- --resources \"$2\" --gl null --gfx null --fps 0 --console >/dev/null 2>&1; echo \"run $run: $(grep -c '' \"$1/analytics_log.jsonl\") lines\"; grep -o '\"name\":\"TUT_[^\"]*\"' \"$1/analytics_log.jsonl\"; done; echo end"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_analytics ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh)
set_tests_properties(KovaAnalytics.TheFirstRunReportsStartAppAndTheSecondNoStep PROPERTIES
  PASS_REGULAR_EXPRESSION "run 1: [1-9][0-9]* lines\n\"name\":\"TUT_V4_01_StartApp\"\n\"name\":\"TUT_V4_01_StartApp\"\n\"name\":\"TUT_01_StartApp\"\n\"name\":\"TUT_01_StartApp\"\nrun 2: [1-9][0-9]* lines\nend"
  TIMEOUT 120)
# The marketing content: a shop link before any content was shown (--event at frame 1) does
# nothing; once the console shows a placement, the next link opens the shop ("Special Offers" with a blank names no category,
# so the main shop). The start-up reports come first.
add_test(NAME KovaMarketing.AShopLinkOpensTheShopOnlyAfterContentWasShown
  COMMAND sh -c "rm -rf \"$1\" && sh \"$3\" \"$0\" \"$1\" 'wait:Menu: page 2' 'send:promo 0' 'wait:KovaPromo: showing talk_1_1_0_entermainmenu' 'send:event url kova://GoToShop/Special_Offers' 'wait:KovaPromo: opening the shop' 'send:exit' -- --resources \"$2\" --fps 0 --console --event '1:url kova://GoToShop/Gems' 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_marketing ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh)
set_tests_properties(KovaMarketing.AShopLinkOpensTheShopOnlyAfterContentWasShown PROPERTIES
  PASS_REGULAR_EXPRESSION "Analytics: APP_StartEvent Locale.*Analytics: APP_Config AudioOff.*KovaPromo: showing talk_1_1_0_entermainmenu.*KovaPromo: command kova://GoToShop/Special_Offers.*KovaPromo: opening the shop on category 0, item 0"
  FAIL_REGULAR_EXPRESSION "KovaPromo: command kova://GoToShop/Gems"
  TIMEOUT 120)
# The analytics log of a race: the start-up reports, then, once the results are processed, the
# stars the player's kart picked up during the race (held until then) as "Pickups", and the race's
# coins broken down by where they came from.
add_test(NAME KovaAnalytics.TheRacesPickedUpCoinsAreReportedWithItsResults
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --gl null --gfx null --sound null --fps 0 --fixed-step --frames 100000 --laps 2 --karts 1 >/dev/null 2>&1; grep '\"client\":\"analytics\",\"call\":\"logEvent\"' \"$1/analytics_log.jsonl\" | grep -o '\"name\":\"\\(APP_StartEvent\\|APP_Config\\|MONE_CoinsGained\\|MONE_RaceCoinsBreakdown\\)\",\"parameters\":{\"TimeStamp\":\"[^\"]*\",\"[A-Za-z]*\":\"[^\"]*\",\"[A-Za-z]*\":\"[^\"]*\"'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_race_analytics ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaAnalytics.TheRacesPickedUpCoinsAreReportedWithItsResults PROPERTIES
  PASS_REGULAR_EXPRESSION "\"name\":\"APP_StartEvent\".*\"name\":\"APP_Config\".*\"name\":\"MONE_CoinsGained\",\"parameters\":{\"TimeStamp\":\"[^\"]*\",\"Quantity\":\"[1-9][0-9]*.000000\",\"Source\":\"Pickups\".*\"name\":\"MONE_RaceCoinsBreakdown\",\"parameters\":{\"TimeStamp\":\"[^\"]*\",\"TotalEarned\":\"[1-9][0-9]*\",\"FromPickups\":\"[1-9][0-9]*\""
  TIMEOUT 120)
# The program's race's reports, twice over one save: the race's completion with the career race's
# five parts under the one 15-character id its start made, the event difference last; the app's
# start (the boot through the front end) and the first race's tutorial reports only on the first run.
add_test(NAME KovaAnalytics.TheSampleRaceReportsItsCareerPartsUnderOneIdAndItsTutorialOnce
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_race_reports.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_race_reports ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaAnalytics.TheSampleRaceReportsItsCareerPartsUnderOneIdAndItsTutorialOnce PROPERTIES
  PASS_REGULAR_EXPRESSION "run 1\n(Analytics: TUT_[A-Za-z0-9_]*StartApp\n)*Analytics: GAME_CareerRaceStart1\nAnalytics: GAME_CareerRaceStart2\nAnalytics: TUT_20_FirstRaceStarted\nAnalytics: GAME_RaceCompleted\nAnalytics: GAME_CareerRaceCompleted1\nAnalytics: GAME_CareerRaceCompleted2\nAnalytics: GAME_CareerRaceCompleted3\nAnalytics: GAME_CareerRaceCompleted4\nAnalytics: GAME_CareerRaceCompleted5\nAnalytics: GAME_EventDiff_[-0-9]+\ncareer ids: 1, 15 characters\nrun 2\nAnalytics: GAME_CareerRaceStart1\nAnalytics: GAME_CareerRaceStart2\nAnalytics: GAME_RaceCompleted\nAnalytics: GAME_CareerRaceCompleted1\nAnalytics: GAME_CareerRaceCompleted2\nAnalytics: GAME_CareerRaceCompleted3\nAnalytics: GAME_CareerRaceCompleted4\nAnalytics: GAME_CareerRaceCompleted5\nAnalytics: GAME_EventDiff_[-0-9]+\ncareer ids: 1, 15 characters\n"
  FAIL_REGULAR_EXPRESSION "run 2\n(.*\n)*Analytics: TUT_|failed"
  TIMEOUT 300)
# After the finish the post-event camera looks behind, then cuts to the test track's trackside
# cameras (a standing one, then one travelling its path) from the route sections linked to them,
# back to the chase view after each, under the results; the run ends once the race flow is idle.
add_test(NAME KovaKarts.ThePostEventReplayCutsToTheTracksideCamerasAfterTheFinish
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 100000 --laps 1 --karts 1 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_post_event ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ThePostEventReplayCutsToTheTracksideCamerasAfterTheFinish PROPERTIES
  PASS_REGULAR_EXPRESSION "RaceManagerSystem: kart 0 finished in [0-9.]+ s, place 1.*Post-event camera: looking behind for 2\\.00 s\n.*Post-event camera: trackside camera for kart 0\n.*Post-event camera: chase view from the rear\n.*Post-event camera: trackside camera for kart 0\n.*Post-event camera: chase view from the front\n.*Quick race: the race flow is idle.*Ran [0-9]+ frames"
  FAIL_REGULAR_EXPRESSION "no component type|TracksideCamera_[12] not created|replay is cut short|Ran 100000 frames"
  TIMEOUT 120)
# The debug cameras' console commands on the program's race: "dbcam" turns the debug controls on and
# off; a command missing an argument is refused by the console.
add_test(NAME KovaKarts.TheConsoleTakesTheDebugCameraCommands
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_debug_cameras
    "wait:Quick race: green light" "send:dbcam" "wait:Debug controls turned ON" "send:dbcamsetfov 0 50\\ndbcamsetfov 0\\ndbcam"
    "wait:Debug controls turned OFF" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --laps 1)
set_tests_properties(KovaKarts.TheConsoleTakesTheDebugCameraCommands PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[CMD\\] dbcam\n[^\n]*Debug controls turned ON.*\\[CMD\\] dbcamsetfov 0 50\n.*\\[CMD\\] dbcamsetfov 0\n[^\n]*param 1: End of argument string found with no default values.*\\[CMD\\] dbcam\n[^\n]*Debug controls turned OFF"
  FAIL_REGULAR_EXPRESSION "nknown command|Epic Fail"
  TIMEOUT 120)
# A Stars pack bought by touch (tests/program/kova_shop_stars.sh): after two self-played races and
# the event-card walk once (its race ends the first-assist tutorial that keeps the help buttons
# off), the replayed taps go back to the play-assist page, open the shop by the help row's Shop
# tab, open the star packs by their category button, tap the second pack and then the first, buy
# StarsSmall for 5 of the 27 Gems (500 Stars on what the races earned) and close the shop by a tap
# outside it; the visit report follows with the new balances. The frames show the list and the buy button, then
# neither once the shop has gone, the home button's label in the category; OCR reads the exit
# button's label on the shop's grid, then the categories' and packs' names and the chosen pack's text.
add_test(NAME KovaShop.AStarsPackIsBoughtByTouchFromThePlayAssistPagesShopTab
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_shop_stars.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_shop_stars ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaShop.AStarsPackIsBoughtByTouchFromThePlayAssistPagesShopTab PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 12 \\(mp_fe_buy_modifiers\\) over mp_fe_event_select[^\n]*\n[^\n]*mp_shop: request for category 0, item 0\n[^\n]*Menu: page 20 \\(mp_shop\\) over mp_fe_buy_modifiers[^\n]*\n[^\n]*mp_shop: buying pack 2 for 5 Gems\n[^\n]*MONE_ConfirmPurchase1 [^\n]*CurrentGems\\^27\\^[^\n]*CurrentStars\\^[0-9]+\\^\n[^\n]*MONE_CoinsGained Quantity\\^500[^\n]*TotalCoinAmount\\^[0-9]+\\^\n[^\n]*MONE_Spend_Gems2 [^\n]*GemsBeforePurchase\\^22\\^[^\n]*\n[^\n]*mp_shop: bought pack 2, balance [0-9]+ Stars and 22 Gems\n[^\n]*mp_shop: closed from category 3\n[^\n]*Menu: back to page 12 \\(mp_fe_buy_modifiers\\) from mp_shop[^\n]*\n[^\n]*mp_shop: visit of category 3 from page 12, interaction 1, cheapest 5\n[^\n]*MONE_StoreAccessed CurrentGems\\^22\\^CurrentStars\\^[0-9]+\\^StoreCategoryAccessed\\^StarsPacks\\^[^\n]*Response\\^Tap\\^\n[^\n]*mp_shop: first category of the visit 3\n.*STARS_BEFORE_AND_AFTER_THE_PACK [0-9]+ [0-9]+\n.*SHOP_LIST_DRAWN\nSHOP_LIST_GONE\nSHOP_HOME_LABELLED\nSHOP_EXIT_READ\nSHOP_READ\n"
  FAIL_REGULAR_EXPRESSION "exit [1-9]|did not reach|KEY_SHOWN"
  TIMEOUT 600)
# From the main menu into my goals by touch (tests/program/kova_my_goals.sh): after two self-played
# races and a first visit of event select, the replayed taps go through cup select to event select,
# whose help row's goals tab opens my goals; the help row's back tab there returns to event select.
# The walk is drawn at 640x480 and read with OCR: my goals shows the save's three goals.
add_test(NAME KovaFrontEnd.TheGoalsTabOfEventSelectOpensMyGoalsAndBackReturns
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_my_goals.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_my_goals ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheGoalsTabOfEventSelectOpensMyGoalsAndBackReturns PROPERTIES
  PASS_REGULAR_EXPRESSION "the touch replay starts\n[^\n]*Menu: page 9 \\(mp_cup_select\\)[^\n]*\n[^\n]*Menu: page 10 \\(mp_fe_event_select\\)[^\n]*\n[^\n]*Menu: page 21 \\(mp_my_goals\\) over mp_fe_event_select[^\n]*\n[^\n]*Menu: back to page 10 \\(mp_fe_event_select\\) from mp_my_goals.*\nGOALS_READ\n"
  FAIL_REGULAR_EXPRESSION "(race|visit|walk) exit [1-9]"
  TIMEOUT 1200)
# The custom-event page in kova (the console opens it from the main menu and goes back): its sample
# screen binds with every child and control the page and its buttons need, and the page makes its
# carousels' rows on entry and lets them go again, with no part missing, no allocation refused and
# nothing touched after the front end's package is freed at the end.
add_test(NAME KovaFrontEnd.TheCustomEventPageBindsItsScreenAndBuildsItsCarousels
  COMMAND sh -c "rm -rf \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:mp_boot: legal screen shown' 'send:ui BootComplete\\npage 7' 'wait:Menu: page 7' 'frames:60' 'send:page 11' 'wait:Menu: page 11' 'frames:120' 'send:page -1' 'frames:60' 'send:exit' -- --resources \"$2\" --gl null --gfx null --fps 0 --fixed-step --console; echo \"exit $?\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_custom_event ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaFrontEnd.TheCustomEventPageBindsItsScreenAndBuildsItsCarousels PROPERTIES
  PASS_REGULAR_EXPRESSION "UI: screen [0-9]+ bound to page op_custom_event.*Menu: page 11 \\(op_custom_event\\) over mp_fe_main_menu.*Menu: back to page 7 \\(mp_fe_main_menu\\) from op_custom_event.*exit 0\n"
  FAIL_REGULAR_EXPRESSION "lacks child|op_custom_event: no memory|Allocation error|runtime error|exit [1-9]"
  TIMEOUT 600)
# A first run's race waits behind the control-method chooser until the player has chosen: a
# replay of a player's taps (kova_first_race_taps.txt, counted from the chooser's arrival) picks
# tilt, then continue; the chooser reports the choice, the tutorial page leaves and the race goes
# on through its lights.
add_test(NAME KovaFrontEnd.AFirstRunClosesTheControlsChooserByTouchAndRaces
  COMMAND sh -c "rm -rf \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:RaceFlowSystem: state 4' 'send:exit' -- --resources \"$2\" --gl null --gfx null --fps 0 --fixed-step --console --touch-replay \"$2/tests/program/kova_first_race_taps.txt\" 2>&1 | grep -E 'Menu: (page|back)|op_image_tutorial: the touch|logEvent.*TUT_04_ControlsSelected|RaceFlowSystem: state'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_first_race ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaFrontEnd.AFirstRunClosesTheControlsChooserByTouchAndRaces PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 23 \\(mp_ingame_tutorial\\) over mp_game.*op_image_tutorial: the touch replay starts.*Menu: back to page 4 \\(mp_game\\) from mp_ingame_tutorial.*TUT_04_ControlsSelected[^\n]*ControlScheme.:.Tilt .*RaceFlowSystem: state 4"
  FAIL_REGULAR_EXPRESSION "Menu: page 7 \\(mp_fe_main_menu\\)"
  TIMEOUT 600)
# The control-method chooser as a player sees it (tests/program/kova_controls_chooser.sh), in
# English and in German: a first run's chooser beside the starting grid's card shows its tilt
# choice, then the continue button once tilt is tapped, and neither once continue has closed it;
# the card's title stays inside the card; OCR reads the chooser's question and both labels.
add_test(NAME KovaFrontEnd.TheControlsChooserShowsItsQuestionAndButtonsBesideTheGrid
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_controls_chooser.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_controls_chooser ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheControlsChooserShowsItsQuestionAndButtonsBesideTheGrid PROPERTIES
  PASS_REGULAR_EXPRESSION "op_image_tutorial: the touch replay starts\n.*Menu: back to page 4 \\(mp_game\\) from mp_ingame_tutorial.*TUT_04_ControlsSelected[^\n]*Tilt [^\n]*\nen TILT_BEFORE_CONTINUE\nen TILT_AND_CONTINUE\nen CHOOSER_GONE\nen GRID_TITLE_IN_CARD\nen CHOOSER_READ\n.*op_image_tutorial: the touch replay starts\n.*TUT_04_ControlsSelected[^\n]*Tilt [^\n]*\nde TILT_BEFORE_CONTINUE\nde TILT_AND_CONTINUE\nde CHOOSER_GONE\nde GRID_TITLE_IN_CARD\nde CHOOSER_READ\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|no tesseract|walk exit"
  TIMEOUT 600)
# A kart livery bought and taken into use by touch (tests/program/kova_driver_kart.sh): after two
# self-played races and a first visit of event select, the taps go from the driver summary's kart
# area to the kart page, bring Stripe Paint to the list's main row, buy it for 5 of the 7 Gems,
# decline the equip pop-up (the page stays, its locks refreshed), take it into use with the main
# button (back to the summary) and open the kart page again, where it is the livery in use. The
# frames show the main row's tile locked, then bought without the tick, then ticked alone; OCR
# reads the equip pop-up's question and its two buttons' labels.
add_test(NAME KovaFrontEnd.TapsBuyAKartLiveryAndTheTickMovesToIt
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_driver_kart.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_driver_kart ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TapsBuyAKartLiveryAndTheTickMovesToIt PROPERTIES
  PASS_REGULAR_EXPRESSION "the touch replay starts\n[^\n]*Menu: page 9 \\(mp_cup_select\\)[^\n]*\n[^\n]*Menu: page 10 \\(mp_fe_event_select\\)[^\n]*\n[^\n]*Menu: page 15 \\(mp_fe_driver_summary\\) over mp_fe_event_select[^\n]*\n[^\n]*Menu: page 17 \\(mp_fe_driver_kart\\) over mp_fe_driver_summary[^\n]*\n[^\n]*mp_fe_driver_kart: rows Classic Paint, Stripe Paint\\?, Flame Paint\\?; centred row 0\n[^\n]*MONE_Spend_Gems1 [^\n]*PackageID\\^StripePaint\\^CurrencyValue\\^5\\.[^\n]*\n[^\n]*mp_fe_driver_kart: rows Classic Paint\\?, Stripe Paint, Flame Paint\\?; centred row 1\n[^\n]*GAME_InAppDialogBoxAction Response\\^lng_no_thanks\\^MessageID\\^lng_equip_purchase_body\\^\n[^\n]*Menu: back to page 15 \\(mp_fe_driver_summary\\) from mp_fe_driver_kart[^\n]*\n[^\n]*Menu: page 17 \\(mp_fe_driver_kart\\) over mp_fe_driver_summary[^\n]*\n[^\n]*mp_fe_driver_kart: rows Classic Paint, Stripe Paint\\+, Flame Paint\\?; centred row 1\nMAIN_ROW_LOCKED\nMAIN_ROW_BOUGHT_WITHOUT_TICK\nMAIN_ROW_TICKED_ALONE\nEQUIP_POPUP_READ\n"
  FAIL_REGULAR_EXPRESSION "(race|visit|walk) exit [1-9]"
  TIMEOUT 600)
# Equipping a perk by touch (tests/program/kova_driver_perk.sh): the prize reels' walk leaves a
# profile holding one perk; from the main menu the taps go through cup select and event select,
# whose first-perk hint points at the driver tab, to the summary of the driver in use (owned from
# the start), its first perk slot, the perks page, the perk's row and the equip button.
add_test(NAME KovaFrontEnd.TapsEquipAPerkFromTheDriverSummarysPerkSlot
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_driver_perk.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_driver_perk ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaFrontEnd.TapsEquipAPerkFromTheDriverSummarysPerkSlot PROPERTIES
  PASS_REGULAR_EXPRESSION "op_results_reels: perk 1001 granted[^\n]*\n.*the touch replay starts\n[^\n]*Menu: page 9 \\(mp_cup_select\\)[^\n]*\n[^\n]*Menu: page 10 \\(mp_fe_event_select\\)[^\n]*\n[^\n]*Menu: page 15 \\(mp_fe_driver_summary\\) over mp_fe_event_select[^\n]*\n[^\n]*Menu: page 18 \\(mp_fe_driver_perks\\) over mp_fe_driver_summary[^\n]*\n[^\n]*Analytics: GAME_PerkEquipped [^\n]*PerkID\\^lng_perk_top_speed\\^DriverEquippedTo\\^Zoe\\^"
  FAIL_REGULAR_EXPRESSION "(reels|walk) exit [1-9]"
  TIMEOUT 600)
# The Bounce, the balloons and the safety car as the player behind kart 0 sees them
# (tests/program/kova_weapon_looks.sh): the wave a ring of light through which the kart shows, no
# flat cyan disc over it; a balloon shaded from its lit top down its sides; neither the car nor a
# balloon covering a fifth of the screen.
add_test(NAME KovaKarts.TheBounceBalloonsAndSafetyCarLeaveTheRaceInSight
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_weapon_looks.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_weapon_looks ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.TheBounceBalloonsAndSafetyCarLeaveTheRaceInSight PROPERTIES
  PASS_REGULAR_EXPRESSION "a Bounce by kart 0 at 2\\.50 s\n.*KART_SEEN_THROUGH_THE_WAVE\nNO_FLAT_DISC\nWAVE_LIGHT_DRAWN\n.*balloons from kart 1[^\n]*\n[^\n]*a safety car from kart 3.*BALLOON_SHADED\nNOTHING_FILLS_A_FIFTH"
  FAIL_REGULAR_EXPRESSION "runtime error|run exit"
  TIMEOUT 600)
# The play-assist page's texts (tests/program/kova_play_assist_texts.sh): on the event-card walk's
# visit, OCR reads the page's heading, the three assists' names and prices and the total's label,
# then the first assist's description once it is chosen, and no language key.
add_test(NAME KovaFrontEnd.ThePlayAssistPageReadsItsHeadingAssistsAndPrices
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_play_assist_texts.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_play_assist_texts ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.ThePlayAssistPageReadsItsHeadingAssistsAndPrices PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 12 \\(mp_fe_buy_modifiers\\)[^\n]*\n[^\n]*the race starts with Racing Line[^\n]*\nHEADING_READ\nNAMES_READ\nPRICES_AND_TOTAL_READ\nDESCRIPTION_READ\n$"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|walk exit|race [0-9] exit|no tesseract"
  TIMEOUT 600)
# The HUD's pictures (tests/program/kova_hud_pictures.sh): on every dump of a drawn race the pause
# button carries its bars, the boost button its flame, the power-up button its bolt, the star
# count its star and the steering stick its arrows.
add_test(NAME KovaHud.TheHudsButtonsShowWhatTheyAreFor
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_hud_pictures.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_pictures ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.TheHudsButtonsShowWhatTheyAreFor PROPERTIES
  PASS_REGULAR_EXPRESSION "\nPAUSE_SIGN\nBOOST_FLAME\nPOWERUP_BOLT\nSTAR_ON_THE_STAR_COUNT\nSTICK_ARROWS\n$"
  FAIL_REGULAR_EXPRESSION "runtime error"
  TIMEOUT 300)
# kova's program cases draw through Mesa's software rasteriser, which otherwise starts a thread per
# core in every process; with several cases at once the threads only contend. Rasterising on the
# drawing thread costs about a quarter less CPU a drawn frame and no more time under `ctest -j`.
get_property(kova_program_cases DIRECTORY PROPERTY TESTS)
list(FILTER kova_program_cases INCLUDE REGEX "^[Kk]ova[A-Za-z]*\\.")
set_property(TEST ${kova_program_cases} APPEND PROPERTY ENVIRONMENT LP_NUM_THREADS=0)

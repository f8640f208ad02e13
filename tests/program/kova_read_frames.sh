# Sourced by the cases that read dumped frames with OCR (tesseract-ocr, installed by scripts/setup):
# read_frames FRAMES PROBE WORK prints one line a frame, its number then the words read. Each frame
# is read as the probe prepares it (its texts black on white, twice the size, without the alpha
# the dump keeps) in sparse-text mode, one OCR thread at a time: the machine is shared.
read_frames() {
  export OMP_THREAD_LIMIT=1
  for read_f in "$1"/*.png; do
    read_n=$(basename "$read_f" .png | sed 's/^frame_0*//')
    "$2" "$read_f" --for-ocr "$3/luma.pgm" || return 1
    echo "${read_n:-0} $(tesseract "$3/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' ')"
  done
}

# read_popup FRAMES PROBE WORK BOX LEAST WORDS...: reads with OCR the first dumped frame whose BOX
# holds at least LEAST pixels of a pop-up button's grey, then prints NO_POPUP_FRAME when there is
# none, KEY_SHOWN for a language key, and "READ words" for each of WORDS found.
read_popup() {
  popup_frames=$1 popup_probe=$2 popup_work=$3 popup_box=$4 popup_least=$5
  shift 5
  mkdir -p "$popup_work/popup" || return 1
  for popup_f in "$popup_frames"/*.png; do
    [ "$("$popup_probe" "$popup_f" --near 217,217,217,12 "$popup_box" | cut -d' ' -f1)" -ge "$popup_least" ] &&
      { cp "$popup_f" "$popup_work/popup/"; break; }
  done
  read_frames "$popup_work/popup" "$popup_probe" "$popup_work" > "$popup_work/read.txt" || { echo "no frame read"; return 1; }
  grep -q . "$popup_work/read.txt" || echo "NO_POPUP_FRAME"
  grep -q "lng_" "$popup_work/read.txt" && echo "KEY_SHOWN"
  for popup_words in "$@"; do
    grep -q "$popup_words" "$popup_work/read.txt" && echo "READ $popup_words"
  done
  rm -rf "$popup_work/popup" "$popup_work/luma.pgm"
}

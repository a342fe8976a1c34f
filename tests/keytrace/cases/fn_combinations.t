# Fn with Backspace deletes forwards (step right and backspace in "Notas", the Shift and Delete sequence
# elsewhere), Fn with Enter is a Tab (posted without a menu window, a key event with one), Fn with Ctrl taps
# the Start button. The click is on: the decoder clicks before the first two, not for the tap.
sound on
at 0 foreground Notas
at 21 send 73
at 31 send f3
at 41 send 0e
at 61 send 8e
at 100 foreground Word
at 121 send 73
at 131 send 0e
at 141 send 8e
at 151 send f3
at 201 send 73
at 211 send f3
at 221 send 1c
at 231 send 9c
at 250 window class MNU
at 261 send 73
at 271 send f3
at 281 send 1c
at 291 send 9c
at 301 send 73
at 311 send f3
at 321 send 1d
at 331 send 9d
run 400
---
41 sound 0
41 key 27 down
41 key 27 up
41 key 08 down
41 key 08 up
131 sound 0
131 key 10 down
131 key 10 up
131 key 2e down
131 key 10 down
131 key 10 up
131 key 2e up
131 key 10 down
131 key 10 up
221 sound 0
221 key 00 down
221 key 00 up
221 post 09 80 1 9
281 sound 0
281 key 09 down
281 key 09 up
321 mouse 8000 0 0
321 mouse 2 230 10
321 mouse 4 0 0
321 pulse

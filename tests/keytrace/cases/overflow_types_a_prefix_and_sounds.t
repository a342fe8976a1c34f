# The output thread kept from running for 3 s while 140 keys are typed, a Tab (Fn, Enter) third among them.
# The record of what is owed holds 128 entries: the first 128 keys are typed, in order, the Tab third, and
# then the record refuses every key until it has drained, each with the error sound (type 10) at once, so
# the text typed is exactly what was pressed up to the 128th key, with no hole, and the user knows where to
# type on. After the stall the record is empty and the next key is typed at once.
at 5 stall output 3000
at 10 send 1e
at 15 send 9e
at 30 send 30
at 35 send b0
at 50 send 73 1c
at 55 send f3 9c
at 70 send 2e
at 75 send ae
at 90 send 20
at 95 send a0
at 110 send 12
at 115 send 92
at 130 send 21
at 135 send a1
at 150 send 22
at 155 send a2
at 170 send 23
at 175 send a3
at 190 send 17
at 195 send 97
at 210 send 24
at 215 send a4
at 230 send 25
at 235 send a5
at 250 send 26
at 255 send a6
at 270 send 32
at 275 send b2
at 290 send 31
at 295 send b1
at 310 send 18
at 315 send 98
at 330 send 19
at 335 send 99
at 350 send 10
at 355 send 90
at 370 send 13
at 375 send 93
at 390 send 1f
at 395 send 9f
at 410 send 14
at 415 send 94
at 430 send 16
at 435 send 96
at 450 send 2f
at 455 send af
at 470 send 11
at 475 send 91
at 490 send 2d
at 495 send ad
at 510 send 15
at 515 send 95
at 530 send 2c
at 535 send ac
at 550 send 1e
at 555 send 9e
at 570 send 30
at 575 send b0
at 590 send 2e
at 595 send ae
at 610 send 20
at 615 send a0
at 630 send 12
at 635 send 92
at 650 send 21
at 655 send a1
at 670 send 22
at 675 send a2
at 690 send 23
at 695 send a3
at 710 send 17
at 715 send 97
at 730 send 24
at 735 send a4
at 750 send 25
at 755 send a5
at 770 send 26
at 775 send a6
at 790 send 32
at 795 send b2
at 810 send 31
at 815 send b1
at 830 send 18
at 835 send 98
at 850 send 19
at 855 send 99
at 870 send 10
at 875 send 90
at 890 send 13
at 895 send 93
at 910 send 1f
at 915 send 9f
at 930 send 14
at 935 send 94
at 950 send 16
at 955 send 96
at 970 send 2f
at 975 send af
at 990 send 11
at 995 send 91
at 1010 send 2d
at 1015 send ad
at 1030 send 15
at 1035 send 95
at 1050 send 2c
at 1055 send ac
at 1070 send 1e
at 1075 send 9e
at 1090 send 30
at 1095 send b0
at 1110 send 2e
at 1115 send ae
at 1130 send 20
at 1135 send a0
at 1150 send 12
at 1155 send 92
at 1170 send 21
at 1175 send a1
at 1190 send 22
at 1195 send a2
at 1210 send 23
at 1215 send a3
at 1230 send 17
at 1235 send 97
at 1250 send 24
at 1255 send a4
at 1270 send 25
at 1275 send a5
at 1290 send 26
at 1295 send a6
at 1310 send 32
at 1315 send b2
at 1330 send 31
at 1335 send b1
at 1350 send 18
at 1355 send 98
at 1370 send 19
at 1375 send 99
at 1390 send 10
at 1395 send 90
at 1410 send 13
at 1415 send 93
at 1430 send 1f
at 1435 send 9f
at 1450 send 14
at 1455 send 94
at 1470 send 16
at 1475 send 96
at 1490 send 2f
at 1495 send af
at 1510 send 11
at 1515 send 91
at 1530 send 2d
at 1535 send ad
at 1550 send 15
at 1555 send 95
at 1570 send 2c
at 1575 send ac
at 1590 send 1e
at 1595 send 9e
at 1610 send 30
at 1615 send b0
at 1630 send 2e
at 1635 send ae
at 1650 send 20
at 1655 send a0
at 1670 send 12
at 1675 send 92
at 1690 send 21
at 1695 send a1
at 1710 send 22
at 1715 send a2
at 1730 send 23
at 1735 send a3
at 1750 send 17
at 1755 send 97
at 1770 send 24
at 1775 send a4
at 1790 send 25
at 1795 send a5
at 1810 send 26
at 1815 send a6
at 1830 send 32
at 1835 send b2
at 1850 send 31
at 1855 send b1
at 1870 send 18
at 1875 send 98
at 1890 send 19
at 1895 send 99
at 1910 send 10
at 1915 send 90
at 1930 send 13
at 1935 send 93
at 1950 send 1f
at 1955 send 9f
at 1970 send 14
at 1975 send 94
at 1990 send 16
at 1995 send 96
at 2010 send 2f
at 2015 send af
at 2030 send 11
at 2035 send 91
at 2050 send 2d
at 2055 send ad
at 2070 send 15
at 2075 send 95
at 2090 send 2c
at 2095 send ac
at 2110 send 1e
at 2115 send 9e
at 2130 send 30
at 2135 send b0
at 2150 send 2e
at 2155 send ae
at 2170 send 20
at 2175 send a0
at 2190 send 12
at 2195 send 92
at 2210 send 21
at 2215 send a1
at 2230 send 22
at 2235 send a2
at 2250 send 23
at 2255 send a3
at 2270 send 17
at 2275 send 97
at 2290 send 24
at 2295 send a4
at 2310 send 25
at 2315 send a5
at 2330 send 26
at 2335 send a6
at 2350 send 32
at 2355 send b2
at 2370 send 31
at 2375 send b1
at 2390 send 18
at 2395 send 98
at 2410 send 19
at 2415 send 99
at 2430 send 10
at 2435 send 90
at 2450 send 13
at 2455 send 93
at 2470 send 1f
at 2475 send 9f
at 2490 send 14
at 2495 send 94
at 2510 send 16
at 2515 send 96
at 2530 send 2f
at 2535 send af
at 2550 send 11
at 2555 send 91
at 2570 send 2d
at 2575 send ad
at 2590 send 15
at 2595 send 95
at 2610 send 2c
at 2615 send ac
at 2630 send 1e
at 2635 send 9e
at 2650 send 30
at 2655 send b0
at 2670 send 2e
at 2675 send ae
at 2690 send 20
at 2695 send a0
at 2710 send 12
at 2715 send 92
at 2730 send 21
at 2735 send a1
at 2750 send 22
at 2755 send a2
at 2770 send 23
at 2775 send a3
at 2790 send 17
at 2795 send 97
at 3100 send 2c
at 3150 send ac
run 3300
---
2570 sound 10
2590 sound 10
2610 sound 10
2630 sound 10
2650 sound 10
2670 sound 10
2690 sound 10
2710 sound 10
2730 sound 10
2750 sound 10
2770 sound 10
2790 sound 10
3005 post 41 80 1 61
3005 post 41 20000 1 61
3005 pulse
3005 post 42 80 1 62
3005 post 42 20000 1 62
3005 pulse
3005 key 00 down
3005 key 00 up
3005 post 09 80 1 9
3005 post 43 80 1 63
3005 post 43 20000 1 63
3005 pulse
3005 post 44 80 1 64
3005 post 44 20000 1 64
3005 pulse
3005 post 45 80 1 65
3005 post 45 20000 1 65
3005 pulse
3005 post 46 80 1 66
3005 post 46 20000 1 66
3005 pulse
3005 post 47 80 1 67
3005 post 47 20000 1 67
3005 pulse
3005 post 48 80 1 68
3005 post 48 20000 1 68
3005 pulse
3005 post 49 80 1 69
3005 post 49 20000 1 69
3005 pulse
3005 post 4a 80 1 6a
3005 post 4a 20000 1 6a
3005 pulse
3005 post 4b 80 1 6b
3005 post 4b 20000 1 6b
3005 pulse
3005 post 4c 80 1 6c
3005 post 4c 20000 1 6c
3005 pulse
3005 post 4d 80 1 6d
3005 post 4d 20000 1 6d
3005 pulse
3005 post 4e 80 1 6e
3005 post 4e 20000 1 6e
3005 pulse
3005 post 4f 80 1 6f
3005 post 4f 20000 1 6f
3005 pulse
3005 post 50 80 1 70
3005 post 50 20000 1 70
3005 pulse
3005 post 51 80 1 71
3005 post 51 20000 1 71
3005 pulse
3005 post 52 80 1 72
3005 post 52 20000 1 72
3005 pulse
3005 post 53 80 1 73
3005 post 53 20000 1 73
3005 pulse
3005 post 54 80 1 74
3005 post 54 20000 1 74
3005 pulse
3005 post 55 80 1 75
3005 post 55 20000 1 75
3005 pulse
3005 post 56 80 1 76
3005 post 56 20000 1 76
3005 pulse
3005 post 57 80 1 77
3005 post 57 20000 1 77
3005 pulse
3005 post 58 80 1 78
3005 post 58 20000 1 78
3005 pulse
3005 post 59 80 1 79
3005 post 59 20000 1 79
3005 pulse
3005 post 5a 80 1 7a
3005 post 5a 20000 1 7a
3005 pulse
3005 post 41 80 1 61
3005 post 41 20000 1 61
3005 pulse
3005 post 42 80 1 62
3005 post 42 20000 1 62
3005 pulse
3005 post 43 80 1 63
3005 post 43 20000 1 63
3005 pulse
3005 post 44 80 1 64
3005 post 44 20000 1 64
3005 pulse
3005 post 45 80 1 65
3005 post 45 20000 1 65
3005 pulse
3005 post 46 80 1 66
3005 post 46 20000 1 66
3005 pulse
3005 post 47 80 1 67
3005 post 47 20000 1 67
3005 pulse
3005 post 48 80 1 68
3005 post 48 20000 1 68
3005 pulse
3005 post 49 80 1 69
3005 post 49 20000 1 69
3005 pulse
3005 post 4a 80 1 6a
3005 post 4a 20000 1 6a
3005 pulse
3005 post 4b 80 1 6b
3005 post 4b 20000 1 6b
3005 pulse
3005 post 4c 80 1 6c
3005 post 4c 20000 1 6c
3005 pulse
3005 post 4d 80 1 6d
3005 post 4d 20000 1 6d
3005 pulse
3005 post 4e 80 1 6e
3005 post 4e 20000 1 6e
3005 pulse
3005 post 4f 80 1 6f
3005 post 4f 20000 1 6f
3005 pulse
3005 post 50 80 1 70
3005 post 50 20000 1 70
3005 pulse
3005 post 51 80 1 71
3005 post 51 20000 1 71
3005 pulse
3005 post 52 80 1 72
3005 post 52 20000 1 72
3005 pulse
3005 post 53 80 1 73
3005 post 53 20000 1 73
3005 pulse
3005 post 54 80 1 74
3005 post 54 20000 1 74
3005 pulse
3005 post 55 80 1 75
3005 post 55 20000 1 75
3005 pulse
3005 post 56 80 1 76
3005 post 56 20000 1 76
3005 pulse
3005 post 57 80 1 77
3005 post 57 20000 1 77
3005 pulse
3005 post 58 80 1 78
3005 post 58 20000 1 78
3005 pulse
3005 post 59 80 1 79
3005 post 59 20000 1 79
3005 pulse
3005 post 5a 80 1 7a
3005 post 5a 20000 1 7a
3005 pulse
3005 post 41 80 1 61
3005 post 41 20000 1 61
3005 pulse
3005 post 42 80 1 62
3005 post 42 20000 1 62
3005 pulse
3005 post 43 80 1 63
3005 post 43 20000 1 63
3005 pulse
3005 post 44 80 1 64
3005 post 44 20000 1 64
3005 pulse
3005 post 45 80 1 65
3005 post 45 20000 1 65
3005 pulse
3005 post 46 80 1 66
3005 post 46 20000 1 66
3005 pulse
3005 post 47 80 1 67
3005 post 47 20000 1 67
3005 pulse
3005 post 48 80 1 68
3005 post 48 20000 1 68
3005 pulse
3005 post 49 80 1 69
3005 post 49 20000 1 69
3005 pulse
3005 post 4a 80 1 6a
3005 post 4a 20000 1 6a
3005 pulse
3005 post 4b 80 1 6b
3005 post 4b 20000 1 6b
3005 pulse
3005 post 4c 80 1 6c
3005 post 4c 20000 1 6c
3005 pulse
3005 post 4d 80 1 6d
3005 post 4d 20000 1 6d
3005 pulse
3005 post 4e 80 1 6e
3005 post 4e 20000 1 6e
3005 pulse
3005 post 4f 80 1 6f
3005 post 4f 20000 1 6f
3005 pulse
3005 post 50 80 1 70
3005 post 50 20000 1 70
3005 pulse
3005 post 51 80 1 71
3005 post 51 20000 1 71
3005 pulse
3005 post 52 80 1 72
3005 post 52 20000 1 72
3005 pulse
3005 post 53 80 1 73
3005 post 53 20000 1 73
3005 pulse
3005 post 54 80 1 74
3005 post 54 20000 1 74
3005 pulse
3005 post 55 80 1 75
3005 post 55 20000 1 75
3005 pulse
3005 post 56 80 1 76
3005 post 56 20000 1 76
3005 pulse
3005 post 57 80 1 77
3005 post 57 20000 1 77
3005 pulse
3005 post 58 80 1 78
3005 post 58 20000 1 78
3005 pulse
3005 post 59 80 1 79
3005 post 59 20000 1 79
3005 pulse
3005 post 5a 80 1 7a
3005 post 5a 20000 1 7a
3005 pulse
3005 post 41 80 1 61
3005 post 41 20000 1 61
3005 pulse
3005 post 42 80 1 62
3005 post 42 20000 1 62
3005 pulse
3005 post 43 80 1 63
3005 post 43 20000 1 63
3005 pulse
3005 post 44 80 1 64
3005 post 44 20000 1 64
3005 pulse
3005 post 45 80 1 65
3005 post 45 20000 1 65
3005 pulse
3005 post 46 80 1 66
3005 post 46 20000 1 66
3005 pulse
3005 post 47 80 1 67
3005 post 47 20000 1 67
3005 pulse
3005 post 48 80 1 68
3005 post 48 20000 1 68
3005 pulse
3005 post 49 80 1 69
3005 post 49 20000 1 69
3005 pulse
3005 post 4a 80 1 6a
3005 post 4a 20000 1 6a
3005 pulse
3005 post 4b 80 1 6b
3005 post 4b 20000 1 6b
3005 pulse
3005 post 4c 80 1 6c
3005 post 4c 20000 1 6c
3005 pulse
3005 post 4d 80 1 6d
3005 post 4d 20000 1 6d
3005 pulse
3005 post 4e 80 1 6e
3005 post 4e 20000 1 6e
3005 pulse
3005 post 4f 80 1 6f
3005 post 4f 20000 1 6f
3005 pulse
3005 post 50 80 1 70
3005 post 50 20000 1 70
3005 pulse
3005 post 51 80 1 71
3005 post 51 20000 1 71
3005 pulse
3005 post 52 80 1 72
3005 post 52 20000 1 72
3005 pulse
3005 post 53 80 1 73
3005 post 53 20000 1 73
3005 pulse
3005 post 54 80 1 74
3005 post 54 20000 1 74
3005 pulse
3005 post 55 80 1 75
3005 post 55 20000 1 75
3005 pulse
3005 post 56 80 1 76
3005 post 56 20000 1 76
3005 pulse
3005 post 57 80 1 77
3005 post 57 20000 1 77
3005 pulse
3005 post 58 80 1 78
3005 post 58 20000 1 78
3005 pulse
3005 post 59 80 1 79
3005 post 59 20000 1 79
3005 pulse
3005 post 5a 80 1 7a
3005 post 5a 20000 1 7a
3005 pulse
3005 post 41 80 1 61
3005 post 41 20000 1 61
3005 pulse
3005 post 42 80 1 62
3005 post 42 20000 1 62
3005 pulse
3005 post 43 80 1 63
3005 post 43 20000 1 63
3005 pulse
3005 post 44 80 1 64
3005 post 44 20000 1 64
3005 pulse
3005 post 45 80 1 65
3005 post 45 20000 1 65
3005 pulse
3005 post 46 80 1 66
3005 post 46 20000 1 66
3005 pulse
3005 post 47 80 1 67
3005 post 47 20000 1 67
3005 pulse
3005 post 48 80 1 68
3005 post 48 20000 1 68
3005 pulse
3005 post 49 80 1 69
3005 post 49 20000 1 69
3005 pulse
3005 post 4a 80 1 6a
3005 post 4a 20000 1 6a
3005 pulse
3005 post 4b 80 1 6b
3005 post 4b 20000 1 6b
3005 pulse
3005 post 4c 80 1 6c
3005 post 4c 20000 1 6c
3005 pulse
3005 post 4d 80 1 6d
3005 post 4d 20000 1 6d
3005 pulse
3005 post 4e 80 1 6e
3005 post 4e 20000 1 6e
3005 pulse
3005 post 4f 80 1 6f
3005 post 4f 20000 1 6f
3005 pulse
3005 post 50 80 1 70
3005 post 50 20000 1 70
3005 pulse
3005 post 51 80 1 71
3005 post 51 20000 1 71
3005 pulse
3005 post 52 80 1 72
3005 post 52 20000 1 72
3005 pulse
3005 post 53 80 1 73
3005 post 53 20000 1 73
3005 pulse
3005 post 54 80 1 74
3005 post 54 20000 1 74
3005 pulse
3005 post 55 80 1 75
3005 post 55 20000 1 75
3005 pulse
3005 post 56 80 1 76
3005 post 56 20000 1 76
3005 pulse
3005 post 57 80 1 77
3005 post 57 20000 1 77
3005 pulse
3100 post 5a 80 1 7a
3100 post 5a 20000 1 7a
3100 pulse

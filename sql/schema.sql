-- The tables of the engine, for MariaDB or MySQL. Load them into an empty database:
--
--     mariadb DATABASE < schema.sql
--
-- Texts are binary, because the engine keeps and compares the bytes of its LocalCharset exactly. Each text
-- column holds the longest value that the engine writes to it. Times are seconds since 1970.

-- One row for each URL that is known.
CREATE TABLE url (
  rec_id          INT NOT NULL AUTO_INCREMENT,
  url             VARBINARY(255) NOT NULL,
  referrer        INT NOT NULL DEFAULT 0,     -- The rec_id of the page on which the link was first found.
  hops            INT NOT NULL DEFAULT 0,
  status          INT NOT NULL DEFAULT 0,     -- Of the last visit; 0 before the first.
  crc32           INT NOT NULL DEFAULT 0,
  docsize         INT NOT NULL DEFAULT 0,     -- 0 beside a checksum marks a copy of another document.
  last_index_time INT NOT NULL DEFAULT 0,
  next_index_time INT NOT NULL DEFAULT 0,
  last_mod_time   BIGINT NOT NULL DEFAULT 0,
  content_type    VARBINARY(255) NOT NULL DEFAULT '',
  title           VARBINARY(127) NOT NULL DEFAULT '',
  txt             VARBINARY(254) NOT NULL DEFAULT '',
  keywords        VARBINARY(254) NOT NULL DEFAULT '',
  description     VARBINARY(99) NOT NULL DEFAULT '',
  lang            VARBINARY(2) NOT NULL DEFAULT '',
  tag             VARBINARY(5119) NOT NULL DEFAULT '',
  category        VARBINARY(5119) NOT NULL DEFAULT '',
  PRIMARY KEY (rec_id),
  UNIQUE KEY by_url (url),                    -- This is what absorbs a link that is found again.
  KEY by_due_time (next_index_time),
  KEY by_content (crc32, docsize)
) ENGINE=InnoDB ROW_FORMAT=DYNAMIC;

-- The words of the documents. An intag has the section bits in its low half, and the count or the position in
-- its high half. A look-up reads the key by_word alone.
--
-- No word table may have a unique key: the engine takes a duplicate key for success, so one clash would drop
-- all the rows of a document without a word of warning.

-- DBMode single.
CREATE TABLE dict (
  url_id INT NOT NULL,
  word   VARBINARY(32) NOT NULL,
  intag  INT NOT NULL,
  KEY by_word (word, url_id, intag),
  KEY by_document (url_id)
) ENGINE=InnoDB;

-- DBMode multi: a table for each length of word.
CREATE TABLE dict2 LIKE dict;
CREATE TABLE dict3 LIKE dict;
CREATE TABLE dict4 LIKE dict;
CREATE TABLE dict5 LIKE dict;
CREATE TABLE dict6 LIKE dict;
CREATE TABLE dict7 LIKE dict;
CREATE TABLE dict8 LIKE dict;
CREATE TABLE dict9 LIKE dict;
CREATE TABLE dict10 LIKE dict;
CREATE TABLE dict11 LIKE dict;
CREATE TABLE dict12 LIKE dict;
CREATE TABLE dict16 LIKE dict;
CREATE TABLE dict32 LIKE dict;

-- DBMode crc and word2url: a word is known by its CRC-32.
CREATE TABLE ndict (
  url_id  INT NOT NULL,
  word_id INT NOT NULL,
  intag   INT NOT NULL,
  KEY by_word (word_id, url_id, intag),
  KEY by_document (url_id)
) ENGINE=InnoDB;

-- DBMode crc-multi.
CREATE TABLE ndict2 LIKE ndict;
CREATE TABLE ndict3 LIKE ndict;
CREATE TABLE ndict4 LIKE ndict;
CREATE TABLE ndict5 LIKE ndict;
CREATE TABLE ndict6 LIKE ndict;
CREATE TABLE ndict7 LIKE ndict;
CREATE TABLE ndict8 LIKE ndict;
CREATE TABLE ndict9 LIKE ndict;
CREATE TABLE ndict10 LIKE ndict;
CREATE TABLE ndict11 LIKE ndict;
CREATE TABLE ndict12 LIKE ndict;
CREATE TABLE ndict16 LIKE ndict;
CREATE TABLE ndict32 LIKE ndict;

-- CrossWords: the words of the links that lead from the document ref_id to the document url_id.
CREATE TABLE crossdict (
  ref_id INT NOT NULL,
  url_id INT NOT NULL,
  word   MEDIUMBLOB NOT NULL,                 -- Not cut: as long as MaxWordLength allows.
  intag  INT NOT NULL,
  KEY by_word (word(32)),
  KEY by_source (ref_id),
  KEY by_target (url_id)
) ENGINE=InnoDB;

CREATE TABLE ncrossdict (
  ref_id  INT NOT NULL,
  url_id  INT NOT NULL,
  word_id INT NOT NULL,
  intag   INT NOT NULL,
  KEY by_word (word_id, url_id, intag),
  KEY by_source (ref_id),
  KEY by_target (url_id)
) ENGINE=InnoDB;

-- The Disallow lines of every site's robots.txt.
CREATE TABLE robots (
  hostinfo VARBINARY(127) NOT NULL,
  path     VARBINARY(511) NOT NULL,
  KEY by_host (hostinfo)
) ENGINE=InnoDB;

-- For "ServerTable server". The defaults are those of the directives.
CREATE TABLE server (
  rec_id           INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  active           INT NOT NULL DEFAULT 1,
  url              VARBINARY(127) NOT NULL,
  period           INT DEFAULT 604800,
  tag              VARBINARY(255) DEFAULT '',
  category         VARBINARY(255) DEFAULT '',
  charset          VARBINARY(255) DEFAULT '',
  lang             VARBINARY(255) DEFAULT '',
  basic_auth       VARBINARY(255) DEFAULT '', -- user:password, as it is.
  proxy            VARBINARY(255) DEFAULT '', -- host[:port]
  proxy_port       INT DEFAULT 0,             -- Has no effect: the port is taken from proxy.
  proxy_auth       VARBINARY(255) DEFAULT '', -- user:password, in base64.
  maxhops          INT DEFAULT 256,
  gindex           INT DEFAULT 1,
  follow           INT DEFAULT 1,             -- 0 page, 1 path, 2 site, 3 world.
  deletebad        INT DEFAULT 0,
  use_robots       INT DEFAULT 1,
  delete_no_srv    INT DEFAULT 1,
  use_clones       INT DEFAULT 1,
  descweight       INT DEFAULT 16,
  keywordweight    INT DEFAULT 8,
  titleweight      INT DEFAULT 4,
  bodyweight       INT DEFAULT 2,
  urlweight        INT DEFAULT 0,
  urlhostweight    INT DEFAULT 0,
  urlpathweight    INT DEFAULT 0,
  urlfileweight    INT DEFAULT 0,
  correct_factor   INT DEFAULT 1,
  incorrect_factor INT DEFAULT 1,
  number_factor    INT DEFAULT 1,
  alnum_factor     INT DEFAULT 1,
  max_net_errors   INT DEFAULT 16,
  net_delay_time   INT DEFAULT 86400,
  read_timeout     INT DEFAULT 30
) ENGINE=InnoDB;

-- For "StopwordTable stopword".
CREATE TABLE stopword (
  word VARBINARY(255) NOT NULL,
  lang VARBINARY(255) NOT NULL DEFAULT ''
) ENGINE=InnoDB;

-- For "IspellMode db": the affix rules and the dictionary of every language.
CREATE TABLE affix (
  flag VARBINARY(1) NOT NULL,
  type VARBINARY(1) NOT NULL,                 -- p for a prefix rule, s for a suffix rule.
  lang VARBINARY(5119) NOT NULL,
  mask VARBINARY(5119) NOT NULL,
  find VARBINARY(5119) NOT NULL,
  repl VARBINARY(5119) NOT NULL
) ENGINE=InnoDB ROW_FORMAT=DYNAMIC;

CREATE TABLE spell (
  word VARBINARY(5119) NOT NULL,
  flag VARBINARY(5119) NOT NULL,
  lang VARBINARY(5119) NOT NULL,
  KEY by_word (word(32))
) ENGINE=InnoDB ROW_FORMAT=DYNAMIC;

-- The category tree of a search front end. A path has two characters a level; the root's is empty.
CREATE TABLE categories (
  rec_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  path   VARBINARY(127) NOT NULL,
  link   VARBINARY(127) NOT NULL DEFAULT '',
  name   VARBINARY(127) NOT NULL DEFAULT '',
  KEY by_path (path)
) ENGINE=InnoDB;

-- The queries that were asked, when a search program has them tracked.
CREATE TABLE qtrack (
  qwords MEDIUMBLOB NOT NULL,
  qtime  INT NOT NULL,
  found  INT NOT NULL
) ENGINE=InnoDB;
